/*
 * Opens an archive file through a plugin's IInArchive handler and reads its items' properties.
 * Archive::Open checks the path, wraps a read-only descriptor in InStream and has the plugin
 * create the handler. It then limits the handler to one thread and opens it with an OpenCallback
 * that answers password requests through PasswordAnswer and PasswordSource. PasswordSource decides
 * the password once and caches it, so every later request gets the same answer. The COM-style
 * objects here report a constant reference count and are owned by this code.
 */
#include "platform/posix/zeplib/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/zeplib/text.h"

namespace quillset::zeplib {

namespace {

// The plugin's references to our objects are not counted: we own them and they outlive the
// handler's use of them.
class OpenCallback final : public IArchiveOpenCallback, public PasswordAnswer {
 public:
  using PasswordAnswer::PasswordAnswer;
  // IUnknown resolves to the IArchiveOpenCallback base; any other interface clears *object and
  // answers kNoInterface.
  HRESULT QueryInterface(const Guid& iid, void** object) override {
    if (iid == kIidUnknown || iid == kIidArchiveOpenCallback) {
      *object = static_cast<IArchiveOpenCallback*>(this);
    } else if (iid == kIidCryptoGetTextPassword) {
      *object = static_cast<ICryptoGetTextPassword*>(this);
    } else {
      *object = nullptr;
      return kNoInterface;
    }
    return kOk;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Progress while opening is accepted and ignored.
  HRESULT SetTotal(const uint64_t*, const uint64_t*) override { return kOk; }
  HRESULT SetCompleted(const uint64_t*, const uint64_t*) override { return kOk; }
};

void SingleThreaded(IInArchive& handler) {
  // One decoding thread streams: progress interleaves with the writes and memory stays low.
  ComPtr<ISetProperties> properties;
  // A handler without ISetProperties keeps its own thread setting.
  if (handler.QueryInterface(kIidSetProperties, properties.out()) != kOk) return;
  const wchar_t* names[] = {L"mt"};
  PropVariant value;
  value.vt = kVtUi4;
  value.u32 = 1;
  properties->SetProperties(names, &value, 1);
}

}  // namespace

const std::optional<std::string>& PasswordSource::Get() {
  // Only the first call decides; later calls return the cached answer, including an absent one.
  if (asked_) return answer_;
  asked_ = true;
  // Without a callback the configured password is the answer, and an empty one counts as no
  // password.
  if (!callback_) {
    if (!password_.empty()) answer_ = password_;
    return answer_;
  }
  // The buffer holds at least the password's length plus a NUL, and at least
  // ZEP_PASSWORD_BUFFER_MIN bytes. A nonzero return from the callback means it supplied a
  // password. strnlen keeps the read inside the buffer even without a terminating NUL.
  std::vector<char> buffer(std::max<size_t>(password_.size() + 1, ZEP_PASSWORD_BUFFER_MIN), '\0');
  if (callback_(buffer.data()) != 0) answer_ = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return answer_;
}

HRESULT PasswordAnswer::CryptoGetTextPassword(BSTR* password) {
  const auto& answer = password_.Get();
  // With no password the plugin is told to abort rather than go on without one; a failed string
  // allocation answers kFail.
  if (!answer) return kAbort;
  *password = plugin_.AllocString(WideFromUtf8(*answer));
  return *password ? kOk : kFail;
}

// Owns the descriptor and closes it when destroyed; copying is deleted so the descriptor is closed
// once.
class Archive::InStream final : public IInStream {
 public:
  explicit InStream(int fd) : fd_(fd) {}
  ~InStream() { close(fd_); }
  InStream(const InStream&) = delete;
  InStream& operator=(const InStream&) = delete;

  HRESULT QueryInterface(const Guid& iid, void** object) override {
    if (iid == kIidUnknown || iid == kIidSequentialInStream || iid == kIidInStream) {
      *object = static_cast<IInStream*>(this);
      return kOk;
    }
    *object = nullptr;
    return kNoInterface;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  HRESULT Read(void* data, uint32_t size, uint32_t* processed) override {
    ssize_t n;
    // Reads interrupted by a signal are retried. End of file reports 0 bytes with kOk, and any
    // other error gives kFail.
    do n = read(fd_, data, size);
    while (n < 0 && errno == EINTR);
    if (processed) *processed = n > 0 ? static_cast<uint32_t>(n) : 0;
    return n < 0 ? kFail : kOk;
  }
  HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* new_position) override {
    // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any larger origin fails before
    // the table is indexed.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin > 2) return kFail;
    off_t position = lseek(fd_, offset, kWhence[origin]);
    if (position < 0) return kFail;
    if (new_position) *new_position = static_cast<uint64_t>(position);
    return kOk;
  }

 private:
  int fd_;
};

bool ItemInfo::IsLink() const {
  // The file-type bits of the Unix mode (S_IFMT) must equal the symbolic-link type (S_IFLNK).
  constexpr uint32_t kTypeMask = 0170000, kLink = 0120000;
  return (UnixMode() & kTypeMask) == kLink;
}

Archive::Archive(const Plugin& plugin, int fd) : plugin_(plugin), stream_(std::make_unique<InStream>(fd)) {}

Archive::~Archive() {
  // handler_ stays empty when the plugin could not create it, so Close is called only on a created
  // handler.
  if (handler_.get()) handler_->Close();
}

std::unique_ptr<Archive> Archive::Open(const Plugin& plugin, const std::string& host_path,
                                       PasswordSource& password, int32_t& code) {
  struct stat info;
  // A missing path, or anything other than a regular file, gives NOT_FOUND, kept apart from a file
  // that exists but cannot be opened.
  if (stat(host_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    code = ZEP_ERROR_NOT_FOUND;
    return nullptr;
  }
  // O_CLOEXEC keeps the descriptor out of programs started later.
  int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    code = ZEP_ERROR_CANNOT_OPEN;
    return nullptr;
  }
  // From here the descriptor belongs to the Archive's InStream, so each failure return below
  // closes it.
  std::unique_ptr<Archive> archive(new Archive(plugin, fd));
  if (plugin.CreateArchive(archive->handler_) != kOk) {
    code = ZEP_ERROR_PLUGIN;
    return nullptr;
  }
  SingleThreaded(*archive->handler_.get());
  OpenCallback callback(plugin, password);
  // 1 << 23 is 8 MiB, passed as the limit on how far into the file the handler searches for the
  // archive's start.
  const uint64_t max_check_start = 1 << 23;
  // A wrong password for encrypted headers shows as "not an archive" (S_FALSE) or an error.
  if (archive->handler_->Open(archive->stream_.get(), &max_check_start, &callback) != kOk ||
      archive->handler_->GetNumberOfItems(&archive->count_) != kOk) {
    code = ZEP_ERROR_CANNOT_OPEN;
    return nullptr;
  }
  return archive;
}

std::string Archive::Name(uint32_t index) const {
  std::string name = Utf8FromWide(ItemProperty(plugin_, *handler_.get(), index, kpidPath).Text());
  // Item paths use backslashes, the Windows separator, whatever separator the archive stores.
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

ItemInfo Archive::Item(uint32_t index) const {
  IInArchive& handler = *handler_.get();
  ItemInfo item;
  item.name = Name(index);
  item.attributes = static_cast<uint32_t>(ItemProperty(plugin_, handler, index, kpidAttrib).Number());
  item.is_directory = ItemProperty(plugin_, handler, index, kpidIsDir).Bool();
  item.encrypted = ItemProperty(plugin_, handler, index, kpidEncrypted).Bool();
  item.size = ItemProperty(plugin_, handler, index, kpidSize).Number();
  item.packed_size = ItemProperty(plugin_, handler, index, kpidPackSize).Number();
  item.crc = ItemProperty(plugin_, handler, index, kpidCrc).Number();
  item.filetime = ItemProperty(plugin_, handler, index, kpidMTime).Filetime();
  return item;
}

}  // namespace quillset::zeplib
