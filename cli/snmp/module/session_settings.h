// A net-snmp session for one agent from what net-snmp's configuration files say and what the
// command line names.
#pragma once

#include "cli/snmp/walk_abi.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <string>

namespace qn_snmp {

// The settings that decide where net-snmp looks, set before it is asked where it looks.
void prepareLibrary();

// Once per process, before any session: net-snmp reads its configuration files (snmp.conf and
// quistral-cli.conf on its configuration path), loads no MIB, and keeps no persistent state.
void initialiseLibrary();

// Where net-snmp's own log lines go from now on: the sink's library callback, never stderr directly.
void logTo(const QnSnmpSink* sink);

// Fills session for agent; empty, or why it cannot be (a v3 key that cannot be made).
[[nodiscard]] std::string prepareSession(const QnSnmpAgent& agent, std::uint32_t tryMs, std::uint32_t retries,
                                         netsnmp_session& session);

// What prepareSession allocated, once the library has made its own copy.
void releaseSession(netsnmp_session& session);

// A warning about the session's protocols (MD5, DES); empty when they are sound.
[[nodiscard]] std::string weakProtocols(const netsnmp_session& session);

}  // namespace qn_snmp
