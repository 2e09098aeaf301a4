// The plain C interface between quistral-cli and its SNMP module: subtrees to walk on agents, and
// what came back. The module alone links net-snmp; the program loads it only when an agent is named.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

enum QnSnmpVersion : int {
    kQnSnmpVersionConfigured = 0,  // net-snmp's configuration says (defVersion), else 3
    kQnSnmpVersion1 = 1,
    kQnSnmpVersion2c = 2,
    kQnSnmpVersion3 = 3,
};

struct QnSnmpAgent {
    const char* peer;       // as net-snmp writes it: "host", "host:port", "udp6:[addr]:port"
    const char* community;  // v1 and v2c; null: net-snmp's configuration (defCommunity)
    int version;            // a QnSnmpVersion
    const char* context;    // v3 context name; null: none
    const unsigned char* subtrees;  // subtrees[s] non-zero: this agent asks for subtree s; null: every one
    uint32_t vlan;          // non-zero: the agent's view of one VLAN, as switches index their
                            // forwarding tables: community "NAME@vlan" (v1, v2c), context "vlan-N" (v3)
    // v3 settings of this agent alone; null (level 0): net-snmp's configuration.
    const char* user;
    int level;              // SNMP_SEC_LEVEL_NOAUTH (1), _AUTHNOPRIV (2), _AUTHPRIV (3)
    const char* authType;   // "SHA-256", "SHA", ... as snmp.conf names them
    const char* authPassphrase;
    const char* privType;   // "AES-256", "AES", ...
    const char* privPassphrase;
};

struct QnSnmpSubtree {
    const uint32_t* oid;
    size_t length;
    int get;  // non-zero: a GET of this one instance instead of a walk of what lies under it
    uint32_t repetitions;  // GETBULK max-repetitions of this walk; 0: the request's
};

struct QnSnmpRequest {
    const QnSnmpAgent* agents;
    size_t agentCount;
    const QnSnmpSubtree* subtrees;  // what each agent asks for, as its own subtrees says
    size_t subtreeCount;
    uint32_t tryMs;        // how long one request waits for its answer
    uint32_t retries;      // how often a request is sent again
    uint32_t deadlineMs;   // when every walk still going is given up
    uint32_t repetitions;  // GETBULK max-repetitions (v1: GETNEXT)
};

// The ASN.1 tags net-snmp gives values, and the three exceptions.
enum QnSnmpType : unsigned char {
    kQnSnmpInteger = 0x02,
    kQnSnmpOctets = 0x04,
    kQnSnmpNull = 0x05,
    kQnSnmpObjectId = 0x06,
    kQnSnmpIpAddress = 0x40,
    kQnSnmpCounter = 0x41,
    kQnSnmpGauge = 0x42,
    kQnSnmpTimeTicks = 0x43,
    kQnSnmpCounter64 = 0x46,
    kQnSnmpNoSuchObject = 0x80,
    kQnSnmpNoSuchInstance = 0x81,
    kQnSnmpEndOfMibView = 0x82,
};

struct QnSnmpValue {
    const uint32_t* oid;  // the full OID, inside the subtree
    size_t oidLength;
    unsigned char type;   // a QnSnmpType, or another tag as received
    int64_t integer;      // integers, counters, gauges, time ticks (Counter64 as its low 63 bits)
    const unsigned char* bytes;  // octet strings and IP addresses; OIDs as 32-bit words
    size_t size;
};

enum QnSnmpEnd : int {
    kQnSnmpEndComplete = 0,  // the walk left its subtree, or the agent's view ended
    kQnSnmpEndFailed = 1,    // text says why; the values taken before stand
};

struct QnSnmpSink {
    void* context;
    // One value of one subtree's walk on one agent, in the order the agent gave them.
    void (*value)(void* context, size_t agent, size_t subtree, const QnSnmpValue* value);
    // The end of one subtree's walk on one agent; text is null when complete.
    void (*end)(void* context, size_t agent, size_t subtree, int end, const char* text);
    // A warning about one agent's settings (a weak protocol), once per agent.
    void (*warning)(void* context, size_t agent, const char* text);
    // A line that net-snmp itself logs (a bad line of its configuration, say), as it wrote it.
    void (*library)(void* context, const char* text);
};

// Walks every subtree on every agent at once from the calling thread; returns 0, or non-zero with
// text (a static message) when net-snmp cannot be set up at all. Every walk ends through sink.end.
typedef int (*QnSnmpWalkFunction)(const QnSnmpRequest* request, const QnSnmpSink* sink, const char** text);

#define QN_SNMP_WALK_SYMBOL "qn_snmp_walk"

// The folders net-snmp will read its configuration files from, colon-separated, before it reads any.
typedef const char* (*QnSnmpConfigurationPathFunction)(void);

#define QN_SNMP_PATH_SYMBOL "qn_snmp_configuration_path"

}  // extern "C"
