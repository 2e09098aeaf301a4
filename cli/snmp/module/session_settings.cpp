// Session settings as snmpwalk takes them from net-snmp's default store, so that the files its
// users keep serve us too.
#include "cli/snmp/module/session_settings.h"

#include <cstdlib>
#include <cstring>

namespace qn_snmp {
namespace {

// Turns one agent's settings into a netsnmp_session, taking what the agent leaves out from
// net-snmp's default store. initialiseLibrary has to run first, because init_snmp reads the
// configuration files into that store. prepareSession then sets peer, timing and version and
// either fills in a community or, for version 3, goes on to prepareUser, which derives keys
// through makeKey. Strings and protocol OIDs go into the session as heap copies, which
// releaseSession frees. Problems come back as text, with an empty string for success; log lines
// take a separate path, through forwardLog to the sink that logTo set.
char* copyText(const char* text)
{
    return text != nullptr ? ::strdup(text) : nullptr;
}

// Hashes the passphrase into key with the session's authentication protocol, so securityAuthProto
// must be set before the call, for the privacy key too: USM derives both keys with the
// authentication hash.
std::string makeKey(netsnmp_session& session, const char* passphrase, u_char* key, size_t& keyLength,
                    const char* what)
{
    keyLength = USM_AUTH_KU_LEN;
    if (generate_Ku(session.securityAuthProto, static_cast<u_int>(session.securityAuthProtoLen),
                    reinterpret_cast<const u_char*>(passphrase), std::strlen(passphrase), key, &keyLength)
        != SNMPERR_SUCCESS)
        return std::string("cannot make the ") + what + " key from its passphrase (one of at least 8 characters?)";
    return {};
}

// Works through user, level, authentication and privacy in that order, and returns as soon as the
// level needs no more. The agent's own value wins over the store at each setting. A return with a
// problem leaves the earlier copies in the session for releaseSession.
std::string prepareUser(const QnSnmpAgent& agent, netsnmp_session& session)
{
    const char* user = agent.user != nullptr ? agent.user : netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_SECNAME);
    if (const char* name = user) {
        session.securityName = ::strdup(name);
        session.securityNameLen = std::strlen(name);
    } else {
        return "no SNMPv3 user: name one as defSecurityName in snmp.conf";
    }
    session.securityLevel = agent.level != 0 ? agent.level : netsnmp_ds_get_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_SECLEVEL);
    if (session.securityLevel == 0)
        session.securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    // Without authentication there is no protocol or key to set, so an authType given for the
    // agent is not even looked up.
    if (session.securityLevel == SNMP_SEC_LEVEL_NOAUTH)
        return {};

    size_t length = 0;
    const oid* auth = nullptr;
    if (agent.authType != nullptr) {
        const int type = usm_lookup_auth_type(agent.authType);
        auth = type > 0 ? sc_get_auth_oid(type, &length) : nullptr;
        if (auth == nullptr)
            return std::string("unknown authentication type ") + agent.authType;
    } else {
        auth = get_default_authtype(&length);
    }
    // The library's OID is not ours to free, so the session gets a copy that releaseSession can
    // free. The length counts sub-identifiers, not bytes.
    session.securityAuthProto = snmp_duplicate_objid(auth, length);
    session.securityAuthProtoLen = length;
    const char* authPass = agent.authPassphrase != nullptr
                               ? agent.authPassphrase
                               : netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_AUTHPASSPHRASE);
    // The shared defPassphrase comes last, after the agent's own and defAuthPassphrase; the
    // privacy half below falls back to it in the same way.
    if (authPass == nullptr)
        authPass = netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PASSPHRASE);
    if (authPass == nullptr)
        return "no authentication passphrase: give defAuthPassphrase in snmp.conf";
    if (std::string problem = makeKey(session, authPass, session.securityAuthKey, session.securityAuthKeyLen,
                                      "authentication");
        !problem.empty())
        return problem;
    if (session.securityLevel != SNMP_SEC_LEVEL_AUTHPRIV)
        return {};

    const oid* priv = nullptr;
    if (agent.privType != nullptr) {
        const int type = usm_lookup_priv_type(agent.privType);
        priv = type > 0 ? sc_get_priv_oid(type, &length) : nullptr;
        if (priv == nullptr)
            return std::string("unknown privacy type ") + agent.privType;
    } else {
        priv = get_default_privtype(&length);
    }
    session.securityPrivProto = snmp_duplicate_objid(priv, length);
    session.securityPrivProtoLen = length;
    const char* privPass = agent.privPassphrase != nullptr
                               ? agent.privPassphrase
                               : netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PRIVPASSPHRASE);
    if (privPass == nullptr)
        privPass = netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PASSPHRASE);
    if (privPass == nullptr)
        return "no privacy passphrase: give defPrivPassphrase in snmp.conf";
    return makeKey(session, privPass, session.securityPrivKey, session.securityPrivKeyLen, "privacy");
}

}  // namespace

void prepareLibrary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Numeric OIDs only: no MIB is read, and no index of MIB folders is written.
    ::setenv("MIBS", "", 1);
    ::setenv("MIBDIRS", "", 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    // Its certificate index folder would still be made there; under a file, no folder can be.
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR, "/dev/null");
}

namespace {

// Borrowed, not copied: the sink has to stay alive until logTo replaces it. While it is null, or
// has no library callback, log lines are dropped.
const QnSnmpSink* logSink = nullptr;

// net-snmp's log lines hold text of its files and of agents: the program writes them escaped.
int forwardLog(int, int, void* message, void*)
{
    const auto* log = static_cast<const snmp_log_message*>(message);
    if (logSink != nullptr && logSink->library != nullptr && log != nullptr && log->msg != nullptr)
        logSink->library(logSink->context, log->msg);
    return 0;
}

}  // namespace

void logTo(const QnSnmpSink* sink)
{
    logSink = sink;
}

void initialiseLibrary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    prepareLibrary();
    // A handler of ours before init_snmp, so that net-snmp never opens its own stderr log.
    if (netsnmp_log_handler* handler = netsnmp_register_loghandler(NETSNMP_LOGHANDLER_CALLBACK, LOG_DEBUG))
        netsnmp_enable_this_loghandler(handler);
    // Registered before init_snmp as well, so that what net-snmp logs while it reads its files
    // reaches the sink, if logTo was called by then.
    snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, forwardLog, nullptr);
    init_snmp("quistral-cli");
}

std::string prepareSession(const QnSnmpAgent& agent, std::uint32_t tryMs, std::uint32_t retries,
                           netsnmp_session& session)
{
    // Goes first because it resets the whole structure. Pointers not set below stay null, which
    // lets releaseSession take a session that was filled only in part.
    snmp_sess_init(&session);
    session.peername = copyText(agent.peer);
    // net-snmp counts in microseconds: 1500 ms become 1500000. The widening to long comes before
    // the multiplication.
    session.timeout = static_cast<long>(tryMs) * 1000;
    session.retries = static_cast<int>(retries);
    int version = agent.version;
    if (version == kQnSnmpVersionConfigured) {
        switch (netsnmp_ds_get_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_SNMPVERSION)) {
        case NETSNMP_DS_SNMP_VERSION_1:
            version = kQnSnmpVersion1;
            break;
        case NETSNMP_DS_SNMP_VERSION_2c:
            version = kQnSnmpVersion2c;
            break;
        // Takes the other stored values, version 3 and none at all included. A community given for
        // the agent then means 2c; otherwise the session becomes version 3.
        default:
            version = agent.community != nullptr ? kQnSnmpVersion2c : kQnSnmpVersion3;
            break;
        }
    }
    if (version == kQnSnmpVersion3) {
        session.version = SNMP_VERSION_3;
        // For version 3 a VLAN is chosen by context: VLAN 20 gives vlan-20, which overrides a
        // context named for the agent or in snmp.conf.
        if (agent.vlan != 0) {
            const std::string context = "vlan-" + std::to_string(agent.vlan);
            session.contextName = ::strdup(context.c_str());
            session.contextNameLen = context.size();
        } else if (agent.context != nullptr) {
            session.contextName = ::strdup(agent.context);
            session.contextNameLen = std::strlen(agent.context);
        } else if (const char* context = netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CONTEXT)) {
            session.contextName = ::strdup(context);
            session.contextNameLen = std::strlen(context);
        }
        return prepareUser(agent, session);
    }
    session.version = version == kQnSnmpVersion1 ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    const char* community = agent.community;
    if (community == nullptr)
        community = netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_COMMUNITY);
    if (community == nullptr)
        return "no community: give --community, or defCommunity in snmp.conf";
    // In versions 1 and 2c the VLAN travels in the community instead: public with VLAN 20 becomes
    // public@20.
    const std::string indexed = agent.vlan != 0 ? std::string(community) + "@" + std::to_string(agent.vlan)
                                                : std::string(community);
    session.community = reinterpret_cast<u_char*>(::strdup(indexed.c_str()));
    session.community_len = indexed.size();
    return {};
}

// free accepts null, so this fits a session from either version path, and the pointers are cleared
// so that a second call frees nothing twice.
void releaseSession(netsnmp_session& session)
{
    std::free(session.peername);
    std::free(session.community);
    std::free(session.securityName);
    std::free(session.contextName);
    std::free(session.securityAuthProto);
    std::free(session.securityPrivProto);
    std::free(session.securityEngineID);
    session.securityEngineID = nullptr;
    session.securityEngineIDLen = 0;
    session.peername = nullptr;
    session.community = nullptr;
    session.securityName = nullptr;
    session.contextName = nullptr;
    session.securityAuthProto = nullptr;
    session.securityPrivProto = nullptr;
    // The keys are secrets: they do not stay in freed memory.
    ::explicit_bzero(session.securityAuthKey, sizeof session.securityAuthKey);
    ::explicit_bzero(session.securityPrivKey, sizeof session.securityPrivKey);
}

// Compares the session's protocol OIDs with those of MD5 and DES. Both are null for a community
// session or a level without authentication, and no warning comes then.
std::string weakProtocols(const netsnmp_session& session)
{
    const char* weak = nullptr;
    if (session.securityAuthProto != nullptr
        && snmp_oid_compare(session.securityAuthProto, session.securityAuthProtoLen, usmHMACMD5AuthProtocol,
                            OID_LENGTH(usmHMACMD5AuthProtocol))
               == 0)
        weak = "MD5 is";
    // Builds on the first test: with both found, the phrase names both, and its verb fits the
    // sentence made below.
    if (session.securityPrivProto != nullptr
        && snmp_oid_compare(session.securityPrivProto, session.securityPrivProtoLen, usmDESPrivProtocol,
                            OID_LENGTH(usmDESPrivProtocol))
               == 0)
        weak = weak != nullptr ? "MD5 and DES are" : "DES is";
    if (weak == nullptr)
        return {};
    return std::string(weak) + " broken: use SHA-2 (or SHA-1) and AES where the agent has them";
}

}  // namespace qn_snmp
