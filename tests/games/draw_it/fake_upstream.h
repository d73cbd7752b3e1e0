/*
 * Plays the far end of a chat-completion call with an HTTP server that lives as long as its
 * object. The handler runs on a server thread and shares the last request and the set answer with
 * the test through one mutex. A test sets an answer, sends, then reads what arrived; a new request
 * overwrites the one before.
 */
#pragma once

// A chat-completion endpoint on 127.0.0.1 that keeps what it was sent and gives a set answer.

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace drawtest {

class FakeUpstream {
 public:
  FakeUpstream() {
    server_.Post("/v1/chat/completions",
                 [this](const httplib::Request& req, httplib::Response& res) {
                   std::lock_guard lock(mutex_);
                   body_ = req.body;
                   authorization_ = req.get_header_value("Authorization");
                   res.status = status_;
                   res.set_content(answer_, "application/json");
                 });
    // Binding happens before the thread starts, so Url() has its real port once the constructor
    // ends.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeUpstream() {
    // stop() makes listen_after_bind() return; joining first would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions";
  }
  void Answer(int status, std::string answer) {
    std::lock_guard lock(mutex_);
    status_ = status;
    answer_ = std::move(answer);
  }
  std::string Body() {
    std::lock_guard lock(mutex_);
    return body_;
  }
  std::string Authorization() {
    std::lock_guard lock(mutex_);
    return authorization_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::string body_, authorization_;
  std::string answer_;
  int status_ = 200;
};

}  // namespace drawtest
