#include "screen/attributes.h"

namespace gatehouse {

void PackAttr(int fore, int back, int& attr) { attr = PackAttr(fore, back); }

int PackAttr(int fore, int back) {
  return (back & 15) * 16 + ((fore & 16) != 0 ? 128 : 0) + (fore & 15);
}

void UnpackAttr(int& fore, int& back, int attr) {
  fore = (attr & 15) + ((attr & 128) != 0 ? 16 : 0);
  back = (attr / 16) & 7;
}

}  // namespace gatehouse
