#include "platform/telnet_server.h"

// libtelnet.h uses size_t without including its header.
#include <libtelnet.h>

#include <cstddef>
#include <new>

namespace gatehouse {

namespace {

// What the door agrees to when the client asks: it echoes, suppresses
// go-ahead and sends binary; it lets the client send binary and report its
// window size. Every other option is refused.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetServer::TelnetServer() {
  telnet_ = telnet_init(kOptions, &TelnetServer::OnEvent, 0, this);
  if (telnet_ == nullptr) throw std::bad_alloc();
}

TelnetServer::~TelnetServer() { telnet_free(telnet_); }

std::string TelnetServer::Start() {
  std::string wire;
  wire_ = &wire;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  wire_ = nullptr;
  return wire;
}

void TelnetServer::Receive(std::string_view in, std::string& data, std::string& reply) {
  WatchAnswers(in);
  data_ = &data;
  wire_ = &reply;
  telnet_recv(telnet_, in.data(), in.size());
  data_ = wire_ = nullptr;
}

void TelnetServer::Encode(std::string_view in, std::string& wire) {
  wire_ = &wire;
  telnet_send(telnet_, in.data(), in.size());
  wire_ = nullptr;
}

void TelnetServer::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetServer*>(self)->Handle(*event);
}

void TelnetServer::Handle(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA: Data(std::string_view(event.data.buffer, event.data.size)); break;
    case TELNET_EV_SEND:
      if (wire_ != nullptr) wire_->append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_SUBNEGOTIATION:
      // NAWS: width and height, two bytes each, high byte first.
      if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(event.sub.buffer);
        columns_ = b[0] << 8 | b[1];
        rows_ = b[2] << 8 | b[3];
      }
      break;
    default:
      // Other commands (AYT, break, ...) and the parser's warnings about a
      // malformed stream carry nothing for the door.
      break;
  }
}

// libtelnet reports a client's yes to an offer but not its no: the
// client's DO and DONT for echo and suppress go-ahead are watched here, on
// the raw stream, with subnegotiations skipped.
void TelnetServer::WatchAnswers(std::string_view in) {
  enum : std::uint8_t { kData, kIac, kVerb, kSub, kSubIac };
  for (const char c : in) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (watch_state_) {
      case kData:
        if (b == TELNET_IAC) watch_state_ = kIac;
        break;
      case kIac:
        watch_state_ = kData;
        if (b >= TELNET_WILL && b <= TELNET_DONT) {
          watch_verb_ = b;
          watch_state_ = kVerb;
        } else if (b == TELNET_SB) {
          watch_state_ = kSub;
        }
        break;
      case kVerb:
        watch_state_ = kData;
        if (watch_verb_ != TELNET_DO && watch_verb_ != TELNET_DONT) break;
        if (b == TELNET_TELOPT_ECHO) {
          echo_answered_ = true;
          echo_on_ = watch_verb_ == TELNET_DO;
        } else if (b == TELNET_TELOPT_SGA) {
          sga_answered_ = true;
          sga_on_ = watch_verb_ == TELNET_DO;
        }
        break;
      case kSub:
        if (b == TELNET_IAC) watch_state_ = kSubIac;
        break;
      case kSubIac: watch_state_ = b == TELNET_SE ? kData : kSub; break;
    }
  }
}

void TelnetServer::Data(std::string_view in) {
  if (data_ == nullptr) return;
  for (const char c : in) {
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n' || c == '\0') continue;
    }
    data_->push_back(c);
    after_cr_ = c == '\r';
  }
}

}  // namespace gatehouse
