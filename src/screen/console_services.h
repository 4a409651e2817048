// Small services of the local console and the file system.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gatehouse {

// Waits `seconds` seconds on the platform clock, presenting the local screen.
// 0 and below return at once.
void Delay(int seconds);
// Like Delay, but a key on the local keyboard ends the wait early (the key
// is consumed). The caller's bytes are left waiting.
void DelayOrLocalKey(int seconds);

// DOS names, resolved without regard to case; a name ends at its first NUL.
// -1 when `name` is empty or nothing exists under it, 0 when something does
// (a directory included).
int FileMissing(const std::string& name);
// -1 when the file can be opened for reading, 0 otherwise (a directory is
// no file to read). Only the first 79 characters of `name` count. The test
// opens and closes the file at once and never blocks.
int FileCanOpen(const std::string& name);

// Draws `text` (characters 0..127) in 8x8 block letters on the local screen,
// top left at (row, col); set bits get the first character of `fill` (the
// full block when empty) with attribute `attr`, clear bits keep the cell.
void BigText(const std::string& text, const std::string& fill, int row, int col, int attr);
// The 8 rows (top first, high bit leftmost) of the pattern of `ch` (0..127).
const std::array<std::uint8_t, 8>& FontPattern(std::uint8_t ch);

// The cell a backspace from (row, col) lands on: one to the left; from
// column 1, the last column of the row above; at the top left, the cell
// itself. (row, col) become that cell.
void CellBefore(int& row, int& col);
// Erases the character before (row, col) on the local screen (the cell
// CellBefore names) with a blank in the current attribute. The local cursor
// is left after the blank.
void LocalBackspace(int row, int col);

// Attribute byte from colour numbers (fore 16..31 blink) and back.
void PackAttr(int fore, int back, int& attr);
int PackAttr(int fore, int back);
void UnpackAttr(int& fore, int& back, int attr);

// The local text screen: 2000 cells, attribute * 256 + character, row by
// row. Index 0 is cell 1.
using ScreenCopy = std::array<std::uint16_t, 2000>;
void SaveScreen(ScreenCopy& buffer, int page = 0, int noWait = 1);

// The DOS version the door runs under.
void DosVersion(int& major, int& minor);

}  // namespace gatehouse
