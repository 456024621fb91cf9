#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace quendral::io {

/// Writes the file `path` whole or not at all. `make` writes the content into the stream it is
/// given, which a thread of its own passes on to the file. The content goes into a new file in
/// the same folder, renamed over `path` once whole: when anything fails, the file that was there
/// stays as it was and nothing else is left. A path that is no file of its own (a link, a
/// device, a pipe) is written into as it stands, since renaming would replace it.
///
/// Returns 0, or the error number of what failed. An exception from `make` is passed on, after
/// the new file is removed.
int writeWholeFile(const std::string &path, const std::function<void(std::ostream &)> &make);

} // namespace quendral::io
