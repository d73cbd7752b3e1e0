#pragma once

// The OpenGL 3.3 core entry points, from the system's GL library. Only the
// renderer includes this; nothing calls GL without a window.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
