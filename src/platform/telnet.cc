#include "platform/telnet.h"

namespace gatehouse {

namespace {

enum State : std::uint8_t {
  kData,    // ordinary bytes
  kIac,     // after IAC
  kOption,  // after IAC WILL/WONT/DO/DONT: the option byte follows
  kSub,     // inside IAC SB ...
  kSubIac,  // IAC inside a subnegotiation
  kStates
};

enum Class : std::uint8_t {
  kOther,
  kIacByte,  // 255
  kVerb,     // 251..254: WILL, WONT, DO, DONT
  kSb,       // 250
  kSe,       // 240
  kClasses
};

Class ClassOf(std::uint8_t b) {
  if (b == 255) return kIacByte;
  if (b >= 251) return kVerb;
  if (b == 250) return kSb;
  if (b == 240) return kSe;
  return kOther;
}

struct Step {
  State next;
  bool emit;  // the byte is data
};

// kTable[state][class]: what a byte does.
constexpr Step kTable[kStates][kClasses] = {
    //            other           IAC              verb             SB               SE
    /* kData   */ {{kData, true}, {kIac, false}, {kData, true}, {kData, true}, {kData, true}},
    /* kIac    */ {{kData, false}, {kData, true}, {kOption, false}, {kSub, false}, {kData, false}},
    /* kOption */ {{kData, false}, {kData, false}, {kData, false}, {kData, false}, {kData, false}},
    /* kSub    */ {{kSub, false}, {kSubIac, false}, {kSub, false}, {kSub, false}, {kSub, false}},
    /* kSubIac */ {{kSub, false}, {kSub, false}, {kSub, false}, {kSub, false}, {kData, false}},
};

}  // namespace

void TelnetFilter::Filter(std::string_view in, std::string& out) {
  for (const char c : in) {
    const auto b = static_cast<std::uint8_t>(c);
    const Step step = kTable[state_][ClassOf(b)];
    if (step.emit) out.push_back(c);
    state_ = step.next;
  }
}

}  // namespace gatehouse
