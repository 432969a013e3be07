#pragma once
// The records of the identity stand-in: accounts, users, groups, spaces and tools as the seed
// describes them and the store keeps them. Plain values; the store guards the ones it holds.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <ombrel/identity/ISToolFields.h>

namespace ombrel::standin {

// Name and value pairs in their order.
using TParameterPairs = std::vector<std::pair<std::string, std::string>>;

struct TStandInAccount {
    std::string AccountId;
    std::string AccountName;
    std::string Site;
    TParameterPairs Parameters;
};

struct TStandInUser {
    std::string UserName;
    std::string UserId;
    std::string AccountId;
    // 32 lower-case hexadecimal digits; empty: the user cannot sign in.
    std::string PasswordMD5;
    std::string Domain;
    std::string FirstName;
    std::string LastName;
    std::string FullName;
    std::string Email;
    std::string Organisation;
    bool PrimaryAdministrator = false;
    TParameterPairs Parameters;
};

// A group's parameter set on the wire is "GroupId" followed by its parameters.
struct TStandInGroup {
    std::string GroupId;
    std::vector<std::string> Members; // user ids
    TParameterPairs Parameters;
};

struct TStandInSpace {
    std::string SpaceID;
    std::string Name;
    bool IsPublic = true;
    std::string Domain;
    std::string AccountID;
    std::string GroupID;
    std::string ParentSpaceID;
    std::string DefaultLanguage;
};

using TStandInTool = TISToolFields;

struct TStandInData {
    std::vector<TStandInAccount> Accounts;
    std::vector<TStandInUser> Users;
    std::vector<TStandInGroup> Groups;
    std::vector<TStandInSpace> Spaces;
    std::vector<TStandInTool> Tools;
};

} // namespace ombrel::standin
