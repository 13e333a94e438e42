/*
 * Takes the one-installation lock with a single non-blocking exclusive flock on the lock file,
 * keeping the descriptor only when the lock succeeds.
 */
#include "installer_service/records/install_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

InstallLock::InstallLock(const std::string& records_folder) {
  int fd = open((records_folder + "/install.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK marks another holder; any other failure leaves busy_ false.
    busy_ = errno == EWOULDBLOCK;
    close(fd);
    return;
  }
  fd_ = fd;
}

InstallLock::~InstallLock() {
  if (fd_ >= 0) close(fd_);  // closing the file releases the lock
}

}  // namespace quillset::installer_service
