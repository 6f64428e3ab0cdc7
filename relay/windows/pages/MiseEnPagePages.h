#pragma once
// Layout values every page of the main window shares.

namespace sorv {

// The distance of a page's groups from the window's sides.
inline constexpr int MargeGroupes = 15;

} // namespace sorv
