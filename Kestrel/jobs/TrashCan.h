#pragma once
// The desktop's trash, as the freedesktop.org trash specification lays it out: a file on the
// file system of the user's home goes to the home trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash, made when missing); a file on another file system (a card) goes to
// that file system's own trash (.Trash/UID when the administrator made one, else .Trash-UID
// at its top). Paths stay the bytes the directory listing gave: a name that is not UTF-8 is
// moved as it is, never a twin whose name reads the same.
#include <filesystem>
#include <string>

namespace kestrel {

class TrashCan {
  public:
    // Moves `file` into its trash with an info file naming where it came from. False, with
    // one sentence that names the file in `error`, when it cannot be trashed; the file then
    // stays where it is.
    static bool Move(const std::filesystem::path& file, std::string& error);

    // The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash; empty when
    // neither the environment nor the account names an absolute home.
    static std::filesystem::path HomeTrash();

    // The text of an info file's Path key: each byte outside the unreserved characters and
    // '/' percent-encoded.
    static std::string EscapedPath(const std::string& path);
};

} // namespace kestrel
