#pragma once
// What makes a source the recorder's card, however it is opened: a folder that holds the
// recorder's DCIM folder, that DCIM folder itself, or a mounted removable drive. A card copied
// to a disk is still a card, so that it can be joined and exported as the card itself can.
#include <filesystem>
#include <optional>

namespace kestrel {

// The card's root (the folder that holds DCIM, or the drive) when `folder` is a card or its
// DCIM folder; nothing for any other folder.
std::optional<std::filesystem::path> CardRootOf(const std::filesystem::path& folder);

} // namespace kestrel
