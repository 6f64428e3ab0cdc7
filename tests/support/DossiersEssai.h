#pragma once
// The environment variables that place a program's folders: its data,
// settings and cache, its home, its temporary files, and the all-users
// data folder (the first of XDG_DATA_DIRS). Tests and benchmarks point each
// at a folder of their own, so nothing they start writes elsewhere.

namespace sorv::essai {

inline constexpr const char* VariablesDossiers[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                    "XDG_DATA_DIRS", "HOME",            "TMPDIR"};

} // namespace sorv::essai
