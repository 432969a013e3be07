#pragma once
// The identity stand-in's seed: an INI text with one section per record, read once at start
// and never written.
//
//   [Account <AccountId>]   AccountName, Site, Parameter.<Name>
//   [User <user name>]      UserId, AccountId, PasswordMD5 (32 lower-case hexadecimal digits),
//                           Domain, FirstName, LastName, FullName, Email, Organisation,
//                           PrimaryAdministrator (true or false), Parameter.<Name>
//   [Group <GroupId>]       Members (comma-separated user ids); every other key is a parameter
//   [Space <SpaceID>]       Name, IsPublic, Domain, AccountID, GroupID, ParentSpaceID, DefaultLanguage
//   [Tool <ToolID>]         Name, URL, Category, Order, Visibility, Language, SpaceID,
//                           IsFooterItem, Parameters
//
// Lines starting with ";" or "#" are comments. Anything else that does not fit (an unknown
// section or key, a repeated one, a bad value, a reference to a record the seed lacks) is an
// error naming the file, the line and the reason.

#include <string>
#include <string_view>

#include <ombrel/runtime/Exception.h>

#include "StandInRecords.h"

namespace ombrel::standin {

// "<file>:<line>: <reason>" (line 0 when the file as a whole is at fault).
class ESeedError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ESeedError"; }
};

TStandInData ParseIdentitySeed(std::string_view Text, std::string_view FileName);
// Reads and parses the file; a missing or unreadable file is an ESeedError too.
TStandInData LoadIdentitySeed(const std::string& FileName);

} // namespace ombrel::standin
