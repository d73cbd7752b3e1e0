// The preference store loading any file: it keeps what it can read, moves a bad file aside
// and saves a file it can read again.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/app.h"
#include "engine/preferences.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::App app;
  engine::App::Scope scope(app);
  app.GetLog().Clear();
  auto file = WriteFuzzFile("prefs.json", data, size);
  {
    engine::Preferences prefs(file);
    prefs.SetInt("fuzz", 1);
    FUZZ_CHECK(prefs.Save());
  }
  engine::Preferences again(file);
  FUZZ_CHECK(again.GetInt("fuzz") == 1);
  return 0;
}
