/*
 * Reads a PE image's fixed file version by walking the DOS header, PE header, optional header,
 * section table and resource tree. Image wraps a ByteSource with bounds-checked little-endian
 * reads and maps RVAs to file offsets through the section list, which ReadVersion fills before its
 * first Map call. Each failure along the walk throws NoVersion with a description, which
 * ReadPeVersion catches and returns as the problem. The string and path overloads first adapt
 * memory or an opened file to ByteSource.
 */
#include "platform/pe_file_version.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace quillset::platform {

namespace {

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kVersionType = 16;
constexpr uint32_t kSubdirectoryBit = 0x80000000;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint64_t kFixedInfoOffset = 40;  // 6 bytes of header, 32 of key, 2 of padding
constexpr uint64_t kFixedInfoSize = 52;
constexpr char16_t kVersionKey[] = u"VS_VERSION_INFO";

// Thrown inside the reader; ReadPeVersion answers its text as the problem.
struct NoVersion {
  std::string problem;
};

struct Section {
  uint32_t address, raw_size, raw_offset;
};

class Image {
 public:
  explicit Image(ByteSource& source) : source_(source), size_(source.Size()) {}

  void Read(uint64_t offset, void* buffer, uint64_t length, const char* what) {
    // Offset is checked first so that size_ - offset cannot wrap; e.g. size 100, offset 98, length
    // 4 fails as beyond the end without ever adding offset and length.
    if (offset > size_ || length > size_ - offset) throw NoVersion{std::string(what) + " lies beyond the end of the file"};
    // A source that fails inside the file's range is reported apart from a range failure.
    if (!source_.ReadAt(offset, buffer, length)) throw NoVersion{std::string(what) + " cannot be read"};
  }
  uint16_t U16(uint64_t offset, const char* what) {
    uint8_t bytes[2];
    Read(offset, bytes, sizeof bytes, what);
    // Bytes are assembled least significant first, so the value is the same on any host byte
    // order.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  }
  uint32_t U32(uint64_t offset, const char* what) {
    uint8_t bytes[4];
    Read(offset, bytes, sizeof bytes, what);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }

  // The file offset of length bytes at an RVA, all within one section's raw bytes.
  uint64_t Map(uint64_t rva, uint64_t length, const char* what) const {
    for (const Section& section : sections) {
      // The offset into the section is taken only once rva is at or past its start, so it cannot
      // wrap; a section with raw size 0 holds no RVA.
      if (rva < section.address || rva - section.address >= section.raw_size) continue;
      uint64_t into = rva - section.address;
      // The whole range must lie in the section's raw bytes; e.g. a section at 0x1000 with raw
      // size 0x200 leaves 8 bytes at RVA 0x11F8, so a 16-byte read there fails.
      if (length > section.raw_size - into) throw NoVersion{std::string(what) + " runs past the end of its section"};
      return section.raw_offset + into;
    }
    throw NoVersion{std::string(what) + " lies in no section of the file"};
  }

  // Empty until ReadVersion reads the section table; Map searches it in order, so the first
  // section holding an RVA wins.
  std::vector<Section> sections;

 private:
  ByteSource& source_;
  const uint64_t size_;
};

// The offset field of a directory's entry: the one with the id, or (no id) its first one. The
// entries are mapped as one run, so that a directory claiming many entries costs one look-up.
uint32_t EntryOffset(Image& image, uint64_t directory_rva, std::optional<uint32_t> id, const char* what) {
  // Only the 16-byte header is mapped first, since the entry count is unknown until it is read.
  uint64_t at = image.Map(directory_rva, 16, what);
  // Named entries come before id entries and count is their sum, at most 131070, so count * 8
  // cannot overflow.
  uint64_t named = image.U16(at + 12, what), count = named + image.U16(at + 14, what);
  // An empty type directory means the file has no version resource; an empty lower directory is
  // reported as damage.
  if (count == 0) throw NoVersion{id ? "the file has no version resource" : std::string(what) + " is empty"};
  uint64_t entries = image.Map(directory_rva + 16, count * 8, what);
  if (!id) return image.U32(entries + 4, what);
  // The id search starts past the named entries, so ids are compared only against id entries.
  for (uint64_t entry = named; entry < count; ++entry)
    if (image.U32(entries + entry * 8, what) == *id) return image.U32(entries + entry * 8 + 4, what);
  throw NoVersion{"the file has no version resource"};
}

PeVersion ReadVersion(Image& image) {
  uint8_t mz[2];
  image.Read(0, mz, 2, "the DOS header");
  if (mz[0] != 'M' || mz[1] != 'Z') throw NoVersion{"the file is no Windows program (no MZ header)"};
  // This is a file offset, not an RVA, so it goes straight to Read rather than through Map.
  const uint64_t pe = image.U32(0x3C, "the DOS header");
  uint8_t signature[4];
  image.Read(pe, signature, 4, "the PE header");
  if (std::memcmp(signature, "PE\0\0", 4) != 0) throw NoVersion{"the file has no PE header"};
  const uint64_t file_header = pe + 4, optional_header = file_header + 20;
  const uint32_t section_count = image.U16(file_header + 2, "the file header");
  const uint32_t optional_size = image.U16(file_header + 16, "the file header");

  const uint16_t magic = image.U16(optional_header, "the optional header");
  if (magic != kPe32Magic && magic != kPe32PlusMagic) throw NoVersion{"the optional header has an unknown magic number"};
  // Both offsets count from the optional header's start; the directories begin right after the
  // count.
  const uint64_t count_at = magic == kPe32Magic ? 92 : 108;
  const uint64_t directories = count_at + 4;
  const uint64_t resource_entry = directories + kResourceDirectory * 8;
  // Both the declared optional header size and the directory count must reach index 2; e.g. a
  // count of 2 holds only indexes 0 and 1 and fails.
  if (optional_size < resource_entry + 8 || image.U32(optional_header + count_at, "the optional header") <= kResourceDirectory)
    throw NoVersion{"the file has no resource directory"};
  const uint32_t resource_rva = image.U32(optional_header + resource_entry, "the optional header");
  if (resource_rva == 0) throw NoVersion{"the file has no resource directory"};

  // The section table follows the declared optional header size, not the last field this code
  // reads.
  const uint64_t table = optional_header + optional_size;
  for (uint32_t s = 0; s < section_count; ++s) {
    uint8_t entry[40];
    // The multiply is done in 64 bits so that s * 40 cannot overflow.
    image.Read(table + s * 40ull, entry, sizeof entry, "the section table");
    auto u32 = [&](size_t at) {
      return static_cast<uint32_t>(entry[at]) | static_cast<uint32_t>(entry[at + 1]) << 8 |
             static_cast<uint32_t>(entry[at + 2]) << 16 | static_cast<uint32_t>(entry[at + 3]) << 24;
    };
    image.sections.push_back({u32(12), u32(16), u32(20)});
  }

  const uint32_t types = EntryOffset(image, resource_rva, kVersionType, "the resource directory");
  // The high bit must be set at the first two levels and clear at the third, so a tree of the
  // wrong shape is reported as damaged instead of followed.
  if (!(types & kSubdirectoryBit)) throw NoVersion{"the version resource is damaged (no name directory)"};
  const uint32_t names = EntryOffset(image, resource_rva + uint64_t{types & ~kSubdirectoryBit}, std::nullopt,
                                     "the version resource's name directory");
  if (!(names & kSubdirectoryBit)) throw NoVersion{"the version resource is damaged (no language directory)"};
  const uint32_t leaf = EntryOffset(image, resource_rva + uint64_t{names & ~kSubdirectoryBit}, std::nullopt,
                                    "the version resource's language directory");
  if (leaf & kSubdirectoryBit) throw NoVersion{"the version resource is damaged (a directory where its data belongs)"};
  const uint64_t data_entry = image.Map(resource_rva + uint64_t{leaf}, 8, "the version resource's data entry");
  const uint32_t data_rva = image.U32(data_entry, "the version resource's data entry");
  const uint32_t data_size = image.U32(data_entry + 4, "the version resource's data entry");
  // The data must cover the 40 bytes of header and key plus the 52 of fixed information, 92 in
  // all; only those 92 are read, and Map checks them against the section whatever data_size
  // claims.
  if (data_size < kFixedInfoOffset + kFixedInfoSize) throw NoVersion{"the version resource is too short"};

  uint8_t block[kFixedInfoOffset + kFixedInfoSize];
  image.Read(image.Map(data_rva, sizeof block, "the version resource"), block, sizeof block, "the version resource");
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(block[at] | block[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  // std::size counts the terminator, so all 16 UTF-16 units of the key including its final zero
  // must match.
  for (size_t c = 0; c < std::size(kVersionKey); ++c)
    if (u16(6 + 2 * c) != kVersionKey[c]) throw NoVersion{"the version resource has no VS_VERSION_INFO key"};
  // The u16 at offset 2 is the value length, which must be at least 52 for the fixed information
  // to be there.
  if (u16(2) < kFixedInfoSize || u32(kFixedInfoOffset) != kFixedInfoSignature)
    throw NoVersion{"the version resource has no fixed file information"};
  // The file version words sit 8 and 12 bytes into the fixed information, after the signature and
  // the structure version.
  const uint32_t high = u32(kFixedInfoOffset + 8), low = u32(kFixedInfoOffset + 12);
  // For example high 0x00010002 and low 0x00030004 give version 1.2.3.4.
  return {{static_cast<uint16_t>(high >> 16), static_cast<uint16_t>(high), static_cast<uint16_t>(low >> 16),
           static_cast<uint16_t>(low)}};
}

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) override {
    // The same wrap-free range check as Image::Read, so a bad range fails instead of copying.
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, length);
    return true;
  }

 private:
  std::string_view bytes_;
};

class FileSource : public ByteSource {
 public:
  FileSource(File& file, uint64_t size) : file_(file), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (!file_.Seek(offset)) return false;
    auto* into = static_cast<char*>(buffer);
    while (length > 0) {
      // A short read continues from where it stopped until length is filled; a zero or negative
      // count fails the whole read.
      int64_t got = file_.Read(into, length);
      if (got <= 0) return false;
      into += got;
      length -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  File& file_;
  uint64_t size_;
};

}  // namespace

PeVersionReading ReadPeVersion(ByteSource& source) {
  Image image(source);
  try {
    // Only NoVersion is caught here, and on success the problem text is empty.
    return {ReadVersion(image), ""};
  } catch (const NoVersion& failure) {
    return {std::nullopt, failure.problem};
  }
}

PeVersionReading ReadPeVersion(std::string_view image) {
  MemorySource source(image);
  return ReadPeVersion(source);
}

PeVersionReading ReadPeVersion(FileSystem& files, const std::string& path) {
  std::unique_ptr<File> file = files.Open(path, OpenMode::kRead);
  // A file that cannot be opened and one whose size cannot be learned give the same problem.
  std::optional<uint64_t> size = file ? file->Size() : std::nullopt;
  if (!size) return {std::nullopt, "the file cannot be opened"};
  FileSource source(*file, *size);
  return ReadPeVersion(source);
}

}  // namespace quillset::platform
