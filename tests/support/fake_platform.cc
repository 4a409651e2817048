#include "support/fake_platform.h"

#include <algorithm>
#include <cstdio>

namespace gatehouse::testing {

void ScriptedTransport::At(std::int64_t ms, std::string_view bytes) {
  Arrival a{ms, std::string(bytes)};
  auto it = std::upper_bound(script_.begin(), script_.end(), ms,
                             [](std::int64_t t, const Arrival& x) { return t < x.ms; });
  script_.insert(it, std::move(a));
}

std::int64_t ScriptedTransport::NextEventMs() const {
  // Nothing reaches a closed port: its script waits for the next open.
  if (!open_) return -1;
  std::int64_t next = -1;
  if (!script_.empty()) next = script_.front().ms;
  if (hangup_ms_ >= 0 && (next < 0 || hangup_ms_ < next)) next = hangup_ms_;
  return next;
}

void ScriptedTransport::Deliver() {
  const std::int64_t now = clock_.MonotonicMs();
  while (!script_.empty() && script_.front().ms <= now) {
    inbox_ += script_.front().bytes;
    script_.pop_front();
  }
}

int ScriptedTransport::Open(const SerialOpenParams& params) {
  ++opens;
  last_open = params;
  open_ = true;
  return params.fossil ? fossil_answer : 0;
}

void ScriptedTransport::Close() {
  if (open_) ++closes;
  open_ = false;
}

bool ScriptedTransport::Send(std::string_view bytes) {
  if (!open_ || CarrierLost()) return false;
  sent.append(bytes);
  if (on_send) on_send(bytes);
  return true;
}

int ScriptedTransport::ReadChar() {
  if (!open_) return -1;
  Deliver();
  if (inbox_.empty()) return -1;
  const int c = static_cast<unsigned char>(inbox_.front());
  inbox_.erase(0, 1);
  return c;
}

bool ScriptedTransport::CharWaiting() {
  if (!open_) return false;
  Deliver();
  return !inbox_.empty();
}

bool ScriptedTransport::CarrierLost() {
  return !open_ || (hangup_ms_ >= 0 && clock_.MonotonicMs() >= hangup_ms_);
}

void ScriptedTransport::FlushInput() {
  Deliver();
  inbox_.clear();
}

void ScriptedConsole::KeyAt(std::int64_t ms, std::string_view key) {
  Press p{ms, std::string(key)};
  auto it = std::upper_bound(keys_.begin(), keys_.end(), ms,
                             [](std::int64_t t, const Press& x) { return t < x.ms; });
  keys_.insert(it, std::move(p));
}

std::int64_t ScriptedConsole::NextEventMs() const { return keys_.empty() ? -1 : keys_.front().ms; }

std::string ScriptedConsole::ReadKey() {
  if (keys_.empty() || keys_.front().ms > clock_.MonotonicMs()) return "";
  std::string key = std::move(keys_.front().key);
  keys_.pop_front();
  return key;
}

void FakePlatform::WaitForInput(std::int64_t timeout_ms) {
  ++waits;
  console_.Present();
  const std::int64_t now = clock_.MonotonicMs();
  std::int64_t until = now + std::max<std::int64_t>(timeout_ms, 0);
  for (std::int64_t next : {transport_.NextEventMs(), console_.NextEventMs()}) {
    if (next >= 0 && next < until) until = std::max(next, now);
  }
  clock_.Advance(until - now);
}

void FakePlatform::WaitForLocalKey(std::int64_t timeout_ms) {
  ++waits;
  console_.Present();
  const std::int64_t now = clock_.MonotonicMs();
  std::int64_t until = now + std::max<std::int64_t>(timeout_ms, 0);
  const std::int64_t next = console_.NextEventMs();
  if (next >= 0 && next < until) until = std::max(next, now);
  clock_.Advance(until - now);
}

void FakePlatform::WaitForHangup(std::int64_t timeout_ms) {
  console_.Present();
  const std::int64_t now = clock_.MonotonicMs();
  std::int64_t until = now + std::max<std::int64_t>(timeout_ms, 0);
  const std::int64_t hangup = transport_.HangupMs();
  if (hangup > now && hangup < until) until = hangup;
  clock_.Advance(until - now);
}

std::string Visible(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) {
      out += "^[";
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace gatehouse::testing
