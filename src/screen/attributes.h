// The attribute byte of a local screen cell and the colour numbers in it.
#pragma once

namespace gatehouse {

// Attribute byte from colour numbers (fore 16..31 blink) and back.
void PackAttr(int fore, int back, int& attr);
int PackAttr(int fore, int back);
void UnpackAttr(int& fore, int& back, int attr);

}  // namespace gatehouse
