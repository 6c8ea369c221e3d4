// Writing a file all or nothing.
#ifndef QUILLON_ENGINE_OUTPUTFILE_H
#define QUILLON_ENGINE_OUTPUTFILE_H

#include <functional>
#include <system_error>

namespace quillon {

// Writes one whole document to a descriptor; false when any write failed,
// with errno telling why when the system said so.
using DescriptorWriter = std::function<bool(int nFd)>;

// Gives the path the bytes that writer produces, or leaves it as it was.
// A regular file, or a path that does not exist yet, is written through a
// temporary file in the same directory that is renamed over it only once
// every byte is written, flushed and closed; a new file gets 0666 less the
// umask, a replaced one keeps its mode (but not other hard links to it), and
// the temporary file never outlives the call. A symbolic link to a regular
// file has its target replaced. Anything else that exists and is not a
// directory (a device, a pipe) is written to directly, and so may hold part
// of the output after a failure. Fails, creating nothing, for an
// empty path, a directory, a path in a missing directory and a dangling
// symbolic link; fails too when writer, a flush or a close fails. The result
// is empty on success, else the reason (EISDIR for a directory, ENOENT for an
// empty path or a missing directory, the system's own for the rest).
std::error_code WriteAllOrNothing(const char* pszPath, const DescriptorWriter& writer);

}  // namespace quillon

#endif  // QUILLON_ENGINE_OUTPUTFILE_H
