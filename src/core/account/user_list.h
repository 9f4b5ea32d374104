#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tml::account {

// The remembered user names (option userlist): names joined by commas, the
// most recently remembered first. A name holding a comma is not guarded
// against; it simply reads back as two names.

// getuserlist: the names for the login dialog's list. An empty piece between
// two commas is an entry; a trailing empty piece is not.
std::vector<std::string> getuserlist(std::string_view userlist);

// The list after remembering name: unchanged when it is already there,
// else name first.
std::string rememberUser(std::string_view userlist, std::string_view name);

// "清除": the list without every entry equal to name (entries that merely
// begin with it stay). Unchanged for an empty name or one not in the list.
std::string forgetUser(std::string_view userlist, std::string_view name);

}  // namespace tml::account
