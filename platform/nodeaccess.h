// Why a device node refused to open with EACCES, in words for the log: which
// group to join, when joining one would let the user in.
#ifndef KELVRIX_PLATFORM_NODEACCESS_H
#define KELVRIX_PLATFORM_NODEACCESS_H

#include "uvcsys.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace uvcsys {

// The user the process runs as.
struct UserIds {
    uid_t uid = 0;
    gid_t primary = 0;
    std::vector<gid_t> groups;  // the supplementary groups
};
UserIds currentUser();

// What would let the user open a node that refused: joining the node's group
// where its group may read and write it, the group is not root's and the user
// is not in it yet (the primary group counts as joined); otherwise why no
// group helps (a node of root's alone, as where no udev daemon set its group,
// or a group the user already has). group: the name of owner.gid.
std::string accessHint(const NodeOwner& owner, const UserIds& user, const std::string& group);
// The name of a group, or its number where it has none.
std::string groupName(gid_t gid);

}  // namespace uvcsys

#endif
