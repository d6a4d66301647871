/*
 * Gathers the identity of the process's effective user, names groups, and turns a device node's
 * owner and mode into one log line explaining a refusal. accessHint tests its cases in a fixed
 * order: a root-owned group first, then missing group read or write bits, then whether the user
 * already belongs to the group, and only then advises joining it.
 */
#include "nodeaccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace uvcsys {

UserIds currentUser()
{
    UserIds user;
    user.uid = geteuid();
    user.primary = getegid();
    // getgroups with a zero size only returns the count. The second call may return fewer groups,
    // so the vector is cut to what it got, or emptied when it fails with -1.
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        user.groups.resize(static_cast<size_t>(count));
        const int got = getgroups(count, user.groups.data());
        user.groups.resize(static_cast<size_t>(std::max(got, 0)));
    }
    return user;
}

std::string groupName(gid_t gid)
{
    struct group entry {};
    struct group* found = nullptr;
    // An entry too large for 4096 bytes makes getgrgid_r fail, and the number is returned instead
    // of a name.
    std::vector<char> buffer(4096);
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        return found->gr_name;
    return std::to_string(gid);
}

std::string accessHint(const NodeOwner& owner, const UserIds& user, const std::string& group)
{
    char mode[8];
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type, so a node with mode 0660 prints as "0660".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(owner.mode & 07777));
    const std::string described = std::string("(group ") + group + ", mode " + mode + ")";
    if (owner.gid == 0)
        return "- the node is root's alone " + described
               + ": no udev rules gave it a group (is a udev daemon running?); no group the user joins helps";
    // Both group bits are required: a mode of 0640 stops here, because joining the group would
    // give only read access.
    if ((owner.mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return "- the node's group may not read and write it " + described;
    const bool member = owner.gid == user.primary
                        || std::find(user.groups.begin(), user.groups.end(), owner.gid) != user.groups.end();
    if (member)
        return "- the user is in the node's group " + described + " and is still refused";
    return "- the user is not in the group " + group + " " + described + ": join it and log in again";
}

}  // namespace uvcsys
