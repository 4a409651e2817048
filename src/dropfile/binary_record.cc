#include "dropfile/binary_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/errors.h"
#include "platform/atomic_write.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/file_lock.h"

namespace gatehouse {

namespace {

UniqueFd OpenOrThrow(const std::string& dos_path, int flags, int location) {
  UniqueFd fd = OpenFd(ResolveDosPath(dos_path), flags);
  if (!fd.valid()) ThrowErrno(errno, location);
  return fd;
}

// Reads up to `size` bytes at `offset`; the number read (short only at the
// end of the file).
std::size_t ReadAt(int fd, std::uint8_t* out, std::size_t size, off_t offset, int location) {
  const ssize_t got = ReadFullAt(fd, out, size, offset);
  if (got < 0) ThrowErrno(errno, location);
  return static_cast<std::size_t>(got);
}

void WriteAt(int fd, const std::uint8_t* data, std::size_t size, off_t offset, int location) {
  const int error =
      WriteAllAt(fd, std::string_view(reinterpret_cast<const char*>(data), size), offset);
  if (error != 0) ThrowErrno(error, location);
}

// The offset of record `number` of `size`-byte records held whole by a file
// of `file_size` bytes.
off_t RecordOffset(int number, std::size_t size, off_t file_size, int location) {
  if (number < 1) throw DoorError{err::kBadRecordNumber, location};
  const off_t offset = static_cast<off_t>(number - 1) * static_cast<off_t>(size);
  if (offset + static_cast<off_t>(size) > file_size)
    throw DoorError{err::kBadRecordNumber, location};
  return offset;
}

off_t FileSize(int fd, int location) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowErrno(errno, location);
  return st.st_size;
}

}  // namespace

std::string GetText(ConstRecord rec, std::size_t offset, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(rec.data() + offset), width);
}

std::string ZerosAsBlanks(std::string text) {
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return text;
}

void PutText(Record rec, std::size_t offset, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(width, text.size());
  std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), n, rec.data() + offset);
  std::fill_n(rec.data() + offset + n, width - n, static_cast<std::uint8_t>(' '));
}

int GetByte(ConstRecord rec, std::size_t offset) { return rec[offset]; }

void PutByte(Record rec, std::size_t offset, long value, int location) {
  if (value < 0 || value > 255) throw DoorError{err::kIllegalFunctionCall, location};
  rec[offset] = static_cast<std::uint8_t>(value);
}

int GetWord(ConstRecord rec, std::size_t offset) {
  return static_cast<std::int16_t>(rec[offset] | (rec[offset + 1] << 8));
}

void PutWord(Record rec, std::size_t offset, long value, int location) {
  if (value < -32768 || value > 32767) throw DoorError{err::kOverflow, location};
  PutLowWord(rec, offset, value);
}

void PutLowWord(Record rec, std::size_t offset, long value) {
  const auto bits = static_cast<std::uint32_t>(value);
  rec[offset] = static_cast<std::uint8_t>(bits & 0xff);
  rec[offset + 1] = static_cast<std::uint8_t>((bits >> 8) & 0xff);
}

Long GetLong(ConstRecord rec, std::size_t offset) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i)
    bits |= static_cast<std::uint32_t>(rec[offset + i]) << (8 * i);
  return static_cast<Long>(bits);
}

void PutLong(Record rec, std::size_t offset, Long value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) rec[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

bool ReadLeadingRecord(const std::string& path, Record rec, int location) {
  const UniqueFd fd(OpenOrThrow(path, O_RDONLY, location));
  std::vector<std::uint8_t> buf(rec.size());
  if (ReadAt(fd.get(), buf.data(), buf.size(), 0, location) < rec.size()) return false;
  std::copy(buf.begin(), buf.end(), rec.begin());
  return true;
}

void WriteLeadingRecord(const std::string& path, ConstRecord rec, int location) {
  const std::string real = ResolveDosPath(path);
  std::string data;
  if (const UniqueFd file = OpenFd(real, O_RDONLY); file.valid()) {
    const int fd = file.get();
    data.resize(static_cast<std::size_t>(FileSize(fd, location)));
    data.resize(ReadAt(fd, reinterpret_cast<std::uint8_t*>(data.data()), data.size(), 0, location));
  } else if (errno != ENOENT) {
    ThrowErrno(errno, location);
  }
  if (data.size() < rec.size()) data.resize(rec.size());
  std::copy(rec.begin(), rec.end(), reinterpret_cast<std::uint8_t*>(data.data()));
  const int rc = ReplaceFileAtomically(real, data);
  if (rc != 0) ThrowErrno(rc, location);
}

void ReadNumberedRecord(const std::string& path, int number, Record rec, int location) {
  const UniqueFd fd(OpenOrThrow(path, O_RDONLY, location));
  const off_t offset = RecordOffset(number, rec.size(), FileSize(fd.get(), location), location);
  std::vector<std::uint8_t> buf(rec.size());
  if (ReadAt(fd.get(), buf.data(), buf.size(), offset, location) < rec.size()) {
    throw DoorError{err::kBadRecordNumber, location};
  }
  std::copy(buf.begin(), buf.end(), rec.begin());
}

void WriteNumberedRecord(const std::string& path, int number, ConstRecord rec, int location) {
  // The file first, so that a missing one leaves no lock file behind.
  const UniqueFd fd(OpenOrThrow(path, O_RDWR, location));
  // Without a lock file (a folder the door may not create files in) the
  // write still goes ahead: it is one write of one record.
  const FileLock lock(ResolveDosPath(path));
  const off_t offset = RecordOffset(number, rec.size(), FileSize(fd.get(), location), location);
  WriteAt(fd.get(), rec.data(), rec.size(), offset, location);
  if (::fsync(fd.get()) != 0 && errno != EINVAL) ThrowErrno(errno, location);
}

}  // namespace gatehouse
