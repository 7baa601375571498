// Other users and the file system's extras for in-process tests of files that matter to more than
// one user: a piece of a test run as another user in a child process, ACLs as their extended
// attribute, and the inode flags chattr sets.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <sys/types.h>

namespace host_users {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;
inline constexpr gid_t kUsers = 100;
inline constexpr uid_t kDaemon = 1;

// True when the test runs as root, which may act as another user and set inode flags.
bool IsRoot();

// Runs `body` in a child process as `uid` with primary group `gid` and the supplementary
// `groups`, and returns what it returns (0-255), or -1 when the child could not become that user
// or did not end by itself. `drop_fowner` runs it without the right to act as any owner.
int RunAs(uid_t uid, gid_t gid, std::initializer_list<gid_t> groups,
          const std::function<int()>& body, bool drop_fowner = false);

// An access ACL as the kernel keeps it in system.posix_acl_access: the owner's, the group's and
// others' permissions (0-7), one named user's entry and the mask.
std::string AccessAcl(int owner, uid_t user, int user_perms, int group, int mask, int other);

// The value of extended attribute `name` of `path` ("" when it has none), and every attribute
// as "name=value" lines in the order the file system lists them.
std::string Attribute(const std::string& path, const char* name);
std::string AllAttributes(const std::string& path);
// Sets an attribute; false when the file system refuses (no attributes there).
bool SetAttribute(const std::string& path, const char* name, const std::string& value);

// Sets or clears chattr's append-only (+a) or immutable (+i) flag; false when the file system
// or the user cannot.
bool SetAppendOnly(const std::string& path, bool on);
bool SetImmutable(const std::string& path, bool on);

// A process id that no process has now: a child that has ended and been waited for.
pid_t GonePid();

}  // namespace host_users
