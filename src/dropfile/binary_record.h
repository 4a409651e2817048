// Fields of the boards' binary records (PCBOARD.SYS, USERS.SYS, the USERS
// file), and reading and writing those records.
//
// A record is a fixed-length byte image. Numbers are little-endian: a word
// is 16 bits, a long 32 bits, both signed. Text fields are fixed-width and
// padded with blanks. Every field is reached through the named helpers
// below by its offset and width; nothing is copied as a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dropfile/session.h"

namespace gatehouse {

using Record = std::span<std::uint8_t>;
using ConstRecord = std::span<const std::uint8_t>;

// The `width` bytes at `offset`, as they are.
std::string GetText(ConstRecord rec, std::size_t offset, std::size_t width);
// Stores `text` at `offset`, cut to `width` or padded with blanks on the right.
void PutText(Record rec, std::size_t offset, std::size_t width, std::string_view text);
// `text` with each zero byte (some boards pad text fields with them) a blank.
std::string ZerosAsBlanks(std::string text);

// The byte at `offset`.
int GetByte(ConstRecord rec, std::size_t offset);
// Stores `value` as one byte; a value outside 0..255 throws
// DoorError{5 "Illegal Function Call", location} and changes nothing.
void PutByte(Record rec, std::size_t offset, long value, int location);

// The signed word at `offset`.
int GetWord(ConstRecord rec, std::size_t offset);
// Stores `value` as a word; outside -32768..32767 it throws
// DoorError{6 "Overflow", location} and changes nothing.
void PutWord(Record rec, std::size_t offset, long value, int location);
// Stores the low 16 bits of `value`, whatever its size.
void PutLowWord(Record rec, std::size_t offset, long value);

// The signed long at `offset`.
Long GetLong(ConstRecord rec, std::size_t offset);
void PutLong(Record rec, std::size_t offset, Long value);

// Reads the first rec.size() bytes of the file `path` (a DOS name) into
// `rec`. Returns false, leaving `rec` as it was, when the file is shorter.
// A file that cannot be opened or read throws DoorError{code from errno,
// location}.
bool ReadLeadingRecord(const std::string& path, Record rec, int location);

// Writes `rec` over the first rec.size() bytes of the drop file `path` (a
// DOS name), keeping every byte the file has after them: the whole file goes
// to a temporary file beside it that is renamed over it, its permissions
// kept, so a board never finds half a file. A file gone since it was read is
// written anew with the record alone. A failure throws DoorError{code from
// errno, location} and leaves the old file as it was.
void WriteLeadingRecord(const std::string& path, ConstRecord rec, int location);

// Reads record `number` (the first is 1) of the file `path` (a DOS name) of
// records of rec.size() bytes. A record number below 1, or a record that the
// file does not hold whole, throws DoorError{63 "Bad record number",
// location}; a file that cannot be opened or read, the code of its errno.
void ReadNumberedRecord(const std::string& path, int number, Record rec, int location);

// Writes `rec` in place as record `number` of the file `path`, changing no
// other byte of it. The file is shared by the board's nodes: the write
// happens under the file's lock (platform/file_lock.h), and the file must
// already hold the record (as ReadNumberedRecord). Failures as there.
void WriteNumberedRecord(const std::string& path, int number, ConstRecord rec, int location);

}  // namespace gatehouse
