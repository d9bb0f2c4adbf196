#pragma once
// The catalogue lists what it can read; the recordings and folders of a source that cannot
// be read are named to the user once per source, so that a folder the user may not read
// does not simply look empty.
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace kestrel {

class UnreadableNotice {
  public:
    // Looks `depth` folder levels below `root` (the source just opened) and, when something
    // there cannot be read and this source has not been told of yet, shows the message over
    // `owner` once the opening is over.
    void Check(QWidget* owner, const std::filesystem::path& root, int depth);

    // The message for the sentences of the unreadable files: a heading in the face's
    // language and one line per file (at most ten, then how many more).
    static QString Text(const std::vector<std::string>& unreadable);

  private:
    std::filesystem::path told_; // the source last told of
};

} // namespace kestrel
