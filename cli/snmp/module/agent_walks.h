// The walks of the module's one entry point, over net-snmp.
#pragma once

#include "cli/snmp/walk_abi.h"

namespace qn_snmp {

// Every walk ends through sink.end, within the request's deadline.
int walkAgents(const QnSnmpRequest& request, const QnSnmpSink& sink);

}  // namespace qn_snmp
