#pragma once

namespace hvt {

// The groups list, a group's chat and the watcher of group rings, for the home screen.
void registerGroupsPages();

} // namespace hvt
