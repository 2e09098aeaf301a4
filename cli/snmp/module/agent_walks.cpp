// Every subtree on every agent walked at once from one thread over net-snmp's asynchronous
// single-session API: one session per agent, one chain of GETBULK requests per subtree. A v3
// agent's engine ID is discovered first by a request of our own in the same loop, as net-snmp's
// session open would do it while waiting, so that silent v3 agents cost one wait in all.
#include "cli/snmp/module/agent_walks.h"

#include "cli/snmp/module/session_settings.h"

#include <net-snmp/library/large_fd_set.h>

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qn_snmp {
namespace {

using Clock = std::chrono::steady_clock;

// Runs all walks of a request on the calling thread, with at most one request in flight for each
// walk. Walker::run prepares the agents, sends the first requests, then repeats wait until no walk
// is pending or the deadline passes. Inside wait net-snmp calls answered or discovered; take hands
// values to the sink and asks again from the last OID. A v3 agent without an engine ID gets a
// probe session first, and its real session is opened between two waits. Callbacks carry raw
// pointers to Agent and Walk, so neither vector may be resized once requests are sent.
struct Agent;
class Walker;

struct Walk {
    Agent* agent = nullptr;
    std::size_t subtree = 0;
    std::vector<oid> root;
    std::vector<oid> last;  // the last OID taken; the root before the first answer
    // Halved when an answer is tooBig, and stays lowered for the rest of the walk.
    long repetitions = 0;
    bool get = false;  // one instance, not a walk
    // Set once, by complete or fail, or by prepare for a subtree not asked for; take ignores what
    // arrives afterwards.
    bool done = false;
};

struct Agent {
    Walker* walker = nullptr;
    std::size_t index = 0;
    void* session = nullptr;  // the single-session handle; null until open, or when it cannot be
    void* probe = nullptr;    // the engine ID discovery's session while it goes on
    netsnmp_session settings{};
    bool held = false;        // settings hold what prepareSession allocated, until the session opens
    bool discovered = false;  // the engine ID is in settings: open the session
    bool v1 = false;
    bool v3 = false;
    std::vector<Walk> walks;
};

// Keeps references to the request and the sink, so both must outlive it.
class Walker {
public:
    Walker(const QnSnmpRequest& request, const QnSnmpSink& sink) : request_(request), sink_(sink) {}
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    ~Walker()
    {
        // The deadline can leave sessions and probes open, and a failed preparation can leave
        // settings held, so each is tested and released on its own.
        for (Agent& agent : agents_) {
            if (agent.session != nullptr)
                snmp_sess_close(agent.session);
            if (agent.probe != nullptr)
                snmp_sess_close(agent.probe);
            if (agent.held)
                releaseSession(agent.settings);
        }
    }

    void run()
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(request_.deadlineMs);
        // Sized once, before any address is taken: walks and callbacks point into this vector.
        agents_.resize(request_.agentCount);
        for (std::size_t a = 0; a < request_.agentCount; ++a)
            prepare(a);
        // Agents without a session here have failed, have nothing to do, or are still in
        // discovery; openDiscovered starts the last kind later.
        for (Agent& agent : agents_)
            if (agent.session != nullptr)
                start(agent);
        while (pending() != 0) {
            const Clock::time_point now = Clock::now();
            if (now >= deadline) {
                // If last is still the root, no value was taken, so the agent is reported as
                // silent. Otherwise the walk was under way and merely ran out of time. The last of
                // a GET does not move, so an unanswered GET counts as silence.
                for (Agent& agent : agents_)
                    for (Walk& walk : agent.walks)
                        if (!walk.done)
                            fail(walk, walk.last == walk.root ? silence(*walk.agent)
                                                              : "the walk did not end before the deadline (-t)");
                break;
            }
            wait(deadline - now);
            // Opened here and not in the callback, because the callback runs while net-snmp is
            // still reading the probe session that openDiscovered closes.
            for (Agent& agent : agents_)
                if (agent.discovered)
                    openDiscovered(agent);
        }
    }

private:
    void prepare(std::size_t index)
    {
        Agent& agent = agents_[index];
        agent.walker = this;
        agent.index = index;
        agent.walks.resize(request_.subtreeCount);
        for (std::size_t s = 0; s < request_.subtreeCount; ++s) {
            Walk& walk = agent.walks[s];
            walk.agent = &agent;
            walk.subtree = s;
            const QnSnmpSubtree& subtree = request_.subtrees[s];
            walk.root.assign(subtree.oid, subtree.oid + subtree.length);
            walk.last = walk.root;
            // The subtree's own figure wins over the request's. At least 1, since a GETBULK for
            // zero repetitions would bring no values back.
            walk.repetitions = std::max<long>(1, subtree.repetitions != 0 ? subtree.repetitions : request_.repetitions);
            walk.get = subtree.get != 0;
            // A subtree the agent is not asked for ends before it starts, without a word.
            const unsigned char* wanted = request_.agents[index].subtrees;
            walk.done = wanted != nullptr && wanted[s] == 0;
        }
        // With nothing to ask, no settings are prepared and no session is opened.
        if (std::all_of(agent.walks.begin(), agent.walks.end(), [](const Walk& walk) { return walk.done; }))
            return;
        netsnmp_session& settings = agent.settings;
        // Set before the call, so that the destructor also releases what a failed prepareSession
        // had allocated.
        agent.held = true;
        std::string problem = prepareSession(request_.agents[index], request_.tryMs, request_.retries, settings);
        if (problem.empty()) {
            if (std::string weak = weakProtocols(settings); !weak.empty() && sink_.warning != nullptr)
                sink_.warning(sink_.context, index, weak.c_str());
            // Copied out of the settings because open releases them, while send and silence need
            // the version later.
            agent.v1 = settings.version == SNMP_VERSION_1;
            agent.v3 = settings.version == SNMP_VERSION_3;
            // discover only sends its request and returns, leaving agent.session null until the
            // report has come.
            problem = agent.v3 && settings.securityEngineIDLen == 0 ? discover(agent) : open(agent);
        }
        if (!problem.empty())
            failAll(agent, problem);
    }

    // Opens the agent's session from its settings, then lets them go.
    std::string open(Agent& agent)
    {
        std::string problem;
        agent.session = snmp_sess_open(&agent.settings);
        if (agent.session == nullptr) {
            char* text = nullptr;
            // The error is read from the settings, so this must come before they are released.
            // net-snmp allocates the text, and the caller frees it.
            snmp_error(&agent.settings, nullptr, nullptr, &text);
            problem = text != nullptr && *text != '\0' ? text : "cannot open a session";
            std::free(text);
        }
        releaseSession(agent.settings);
        agent.held = false;
        return problem;
    }

    // The discovery request: a GET without values from the empty user, unauthenticated, that the
    // agent answers with a report that carries its engine ID (RFC 3414, 4).
    std::string discover(Agent& agent)
    {
        // A shallow copy: its pointers still belong to agent.settings, so the copy is not released
        // here.
        netsnmp_session probe = agent.settings;
        // Keeps snmp_sess_open from doing its own engine ID probe, which would block every other
        // agent meanwhile.
        probe.flags |= SNMP_FLAGS_DONT_PROBE;
        agent.probe = snmp_sess_open(&probe);
        if (agent.probe == nullptr) {
            char* text = nullptr;
            snmp_error(&probe, nullptr, nullptr, &text);
            std::string problem = text != nullptr && *text != '\0' ? text : "cannot open a session";
            std::free(text);
            return problem;
        }
        // The open session forgets the flag, and a send would probe while it waits.
        snmp_sess_session(agent.probe)->flags |= SNMP_FLAGS_DONT_PROBE;
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
        pdu->version = SNMP_VERSION_3;
        pdu->securityModel = SNMP_SEC_MODEL_USM;
        pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
        // On the heap because freeing the PDU also frees its security name.
        pdu->securityName = ::strdup("");
        pdu->securityNameLen = 0;
        // A sent PDU belongs to net-snmp; when the send returns 0 it is still ours to free.
        if (snmp_sess_async_send(agent.probe, pdu, &Walker::discovered, &agent) == 0) {
            snmp_free_pdu(pdu);
            return sessionError(agent.probe);
        }
        return {};
    }

    void openDiscovered(Agent& agent)
    {
        // Cleared first so that run does not open the agent again in its next round. The probe is
        // closed and nulled so that wait no longer polls it.
        agent.discovered = false;
        snmp_sess_close(agent.probe);
        agent.probe = nullptr;
        if (std::string problem = open(agent); !problem.empty())
            failAll(agent, problem);
        else
            start(agent);
    }

    void start(Agent& agent)
    {
        for (Walk& walk : agent.walks)
            if (!walk.done)
                send(walk);
    }

    void failAll(Agent& agent, const std::string& problem)
    {
        // Walks already done are skipped, so the sink hears of the end of a walk only once.
        for (Walk& walk : agent.walks)
            if (!walk.done)
                fail(walk, problem);
    }

    [[nodiscard]] std::size_t pending() const
    {
        std::size_t count = 0;
        // Walks of agents still in discovery count too, which keeps run waiting for them.
        for (const Agent& agent : agents_)
            for (const Walk& walk : agent.walks)
                count += walk.done ? 0 : 1;
        return count;
    }

    void wait(Clock::duration left)
    {
        netsnmp_large_fd_set fds;
        netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        // Split into whole seconds and the rest: 2.5 s left is 2500000 microseconds, so 2 and
        // 500000.
        timeval timeout{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
        int count = 0;
        for (Agent& agent : agents_)
            for (void* session : {agent.session, agent.probe})
                if (session != nullptr) {
                    // Zero says that timeout already holds a limit. net-snmp then only shortens it
                    // when a resend or timeout of its own is due sooner, so the select does not
                    // sleep past the deadline.
                    int block = 0;
                    snmp_sess_select_info2_flags(session, &count, &fds, &timeout, &block, NETSNMP_SELECT_NOALARMS);
                }
        const int ready = netsnmp_large_fd_set_select(count, &fds, nullptr, nullptr, &timeout);
        // An interrupted wait is no failure; run comes round again with the time that is left.
        if (ready < 0 && errno != EINTR) {
            const std::string text = std::string("cannot wait for answers: ") + std::strerror(errno);
            for (Agent& agent : agents_)
                for (Walk& walk : agent.walks)
                    if (!walk.done)
                        fail(walk, text);
        }
        // Timeouts are handled even when nothing can be read, as this is where lost requests are
        // sent again or given up. Callbacks run from here may send requests but do not open or
        // close sessions, so the handles stay valid through the loop.
        for (Agent& agent : agents_)
            for (void* session : {agent.session, agent.probe})
                if (session != nullptr) {
                    if (ready > 0)
                        snmp_sess_read2(session, &fds);
                    snmp_sess_timeout(session);
                }
        netsnmp_large_fd_set_cleanup(&fds);
    }

    void send(Walk& walk)
    {
        Agent& agent = *walk.agent;
        // SNMPv1 has no GETBULK, so its walks go forward one value at a time with GETNEXT.
        netsnmp_pdu* pdu = snmp_pdu_create(walk.get ? SNMP_MSG_GET : agent.v1 ? SNMP_MSG_GETNEXT : SNMP_MSG_GETBULK);
        if (!walk.get && !agent.v1) {
            pdu->non_repeaters = 0;
            pdu->max_repetitions = walk.repetitions;
        }
        // For a walk this asks for what follows the last OID taken; for a GET, last is still the
        // root, which is the instance itself.
        snmp_add_null_var(pdu, walk.last.data(), walk.last.size());
        if (snmp_sess_async_send(agent.session, pdu, &Walker::answered, &walk) == 0) {
            snmp_free_pdu(pdu);
            fail(walk, sessionError(agent.session));
        }
    }

    static std::string sessionError(void* session)
    {
        char* text = nullptr;
        snmp_sess_error(session, nullptr, nullptr, &text);
        std::string result = text != nullptr && *text != '\0' ? text : "cannot send a request";
        std::free(text);
        return result;
    }

public:
    // The report may come as a security error first (its user is no one's), then as a message.
    static int discovered(int operation, netsnmp_session*, int, netsnmp_pdu* pdu, void* magic)
    {
        auto& agent = *static_cast<Agent*>(magic);
        // Drops a second call for the same report; it would otherwise copy the engine ID again and
        // lose the first copy.
        if (agent.probe == nullptr || agent.discovered || agent.session != nullptr)
            return 1;
        // The engine ID is taken whatever the operation, since the report can arrive as a security
        // error and still carry it.
        if (pdu != nullptr && pdu->securityEngineIDLen != 0) {
            agent.settings.securityEngineID = static_cast<u_char*>(netsnmp_memdup(pdu->securityEngineID, pdu->securityEngineIDLen));
            agent.settings.securityEngineIDLen = agent.settings.securityEngineID != nullptr ? pdu->securityEngineIDLen : 0;
            agent.discovered = agent.settings.securityEngineID != nullptr;
        } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
            // No walk has been sent yet, so a failed discovery ends all of the agent's walks at
            // once.
            agent.walker->failAll(agent, silence(agent));
        } else if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || operation == NETSNMP_CALLBACK_OP_SEND_FAILED) {
            agent.walker->failAll(agent, "the agent's answer gives no engine ID");
        }
        return 1;
    }

    static int answered(int operation, netsnmp_session* session, int, netsnmp_pdu* pdu, void* magic)
    {
        auto& walk = *static_cast<Walk*>(magic);
        walk.agent->walker->take(walk, operation, session, pdu);
        return 1;
    }

private:
    // Either ends the walk or sends its next request. The order of the tests matters: a report is
    // recognised before the operation is judged, so it gets its own text, and the values are
    // looked at only once the error status is clear.
    void take(Walk& walk, int operation, const netsnmp_session* session, netsnmp_pdu* pdu)
    {
        // A request sent again, or a connection made: news, not an answer.
        if (walk.done || operation == NETSNMP_CALLBACK_OP_RESEND || operation == NETSNMP_CALLBACK_OP_CONNECT)
            return;
        if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
            fail(walk, silence(*walk.agent));
            return;
        }
        // A report PDU says which v3 check failed: an unknown user, a wrong digest (password), an
        // unknown engine, a time window.
        if (pdu != nullptr && pdu->command == SNMP_MSG_REPORT) {
            fail(walk, std::string("the agent reports: ") + snmp_api_errstring(snmpv3_get_report_type(pdu)));
            return;
        }
        if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || pdu == nullptr) {
            if (operation == NETSNMP_CALLBACK_OP_SEC_ERROR)
                fail(walk, std::string("the agent's answer fails its security checks: ")
                               + snmp_api_errstring(session != nullptr && session->s_snmp_errno != 0
                                                        ? session->s_snmp_errno
                                                        : SNMPERR_AUTHENTICATION_FAILURE));
            else
                fail(walk, "the request could not be sent");
            return;
        }
        if (pdu->errstat == SNMP_ERR_TOOBIG) {
            if (walk.repetitions <= 1) {
                fail(walk, "the agent answers tooBig even for one value");
                return;
            }
            // Asks again from the same OID with half as many values: 50, 25, 12, 6, 3, then 1.
            // Nothing is lost, as last has not moved.
            walk.repetitions /= 2;
            send(walk);
            return;
        }
        if (pdu->errstat != SNMP_ERR_NOERROR) {
            // SNMPv1 ends a walk with noSuchName, and says so of an instance it does not have.
            if (walk.agent->v1 && pdu->errstat == SNMP_ERR_NOSUCHNAME)
                complete(walk);
            else
                fail(walk, std::string("the agent answers ") + snmp_errstring(static_cast<int>(pdu->errstat)));
            return;
        }
        // Without a value last could not move on, and the next request would repeat this one.
        if (pdu->variables == nullptr) {
            fail(walk, "the agent's answer holds no value");
            return;
        }
        // A missing instance is no failure: the walk completes with no value. A value under any
        // other OID than the one asked for is not handed on.
        if (walk.get) {
            const netsnmp_variable_list& variable = *pdu->variables;
            if (variable.type != SNMP_ENDOFMIBVIEW && variable.type != SNMP_NOSUCHOBJECT
                && variable.type != SNMP_NOSUCHINSTANCE
                && snmp_oid_compare(walk.root.data(), walk.root.size(), variable.name, variable.name_length) == 0)
                hand(walk, variable);
            complete(walk);
            return;
        }
        for (netsnmp_variable_list* variable = pdu->variables; variable != nullptr;
             variable = variable->next_variable) {
            // GETBULK runs past the end of a subtree as a matter of course. The first OID outside
            // it ends the walk, and the rest of the answer is dropped.
            if (variable->type == SNMP_ENDOFMIBVIEW || variable->type == SNMP_NOSUCHOBJECT
                || variable->type == SNMP_NOSUCHINSTANCE
                || snmp_oidtree_compare(walk.root.data(), walk.root.size(), variable->name, variable->name_length)
                       != 0) {
                complete(walk);
                return;
            }
            // Compared before the value is handed on, so a repeated one does not reach the sink.
            // After an OID ending in 1.7, one ending in 1.8 passes, while 1.7 or 1.5 fails;
            // without this a looping agent would be asked until the deadline.
            if (snmp_oid_compare(variable->name, variable->name_length, walk.last.data(), walk.last.size()) <= 0) {
                fail(walk, "the agent's OIDs do not increase (it loops)");
                return;
            }
            hand(walk, *variable);
            // Moved after each value, so the next value of this answer and the next request both
            // start from it.
            walk.last.assign(variable->name, variable->name + variable->name_length);
        }
        // The whole answer lay inside the subtree, so there may be more. With 50 repetitions and
        // 120 values, the answers bring 50, 50 and 20, and the third also shows the end.
        send(walk);
    }

    void hand(const Walk& walk, const netsnmp_variable_list& variable)
    {
        // Narrows net-snmp's OID parts, which can be wider, to the 32 bits the sink takes.
        oids_.resize(variable.name_length);
        for (std::size_t i = 0; i < variable.name_length; ++i)
            oids_[i] = static_cast<std::uint32_t>(variable.name[i]);
        QnSnmpValue value{oids_.data(), oids_.size(), variable.type, 0, nullptr, 0};
        switch (variable.type) {
        case ASN_INTEGER:
            value.integer = *variable.val.integer;
            break;
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
            // Through 32 unsigned bits, so that a large counter does not turn negative: 4294967295
            // stays that and does not become -1.
            value.integer = static_cast<std::int64_t>(static_cast<std::uint32_t>(*variable.val.integer));
            break;
        case ASN_COUNTER64:
            // Joins the two halves: high 1 and low 5 give 4294967301. The top bit is masked off to
            // keep the signed result from being negative.
            value.integer = static_cast<std::int64_t>(
                ((static_cast<std::uint64_t>(variable.val.counter64->high) << 32) | variable.val.counter64->low)
                & 0x7fffffffffffffffULL);
            break;
        case ASN_OCTET_STR:
        case ASN_IPADDRESS:
        case ASN_OPAQUE:
            // Points into the PDU without a copy, so it holds only during the sink's call; the
            // length is in size, not marked by a terminator.
            value.bytes = variable.val.string;
            value.size = variable.val_len;
            break;
        case ASN_OBJECT_ID: {
            // val_len counts bytes. Where an oid is 8 bytes wide, 80 bytes are 10 parts, handed on
            // as 40 bytes.
            const std::size_t count = variable.val_len / sizeof(oid);
            words_.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                words_[i] = static_cast<std::uint32_t>(variable.val.objid[i]);
            value.bytes = reinterpret_cast<const unsigned char*>(words_.data());
            value.size = count * sizeof(std::uint32_t);
            break;
        }
        default:
            // Other types go out with their type alone, integer 0 and no bytes.
            break;
        }
        sink_.value(sink_.context, walk.agent->index, walk.subtree, &value);
    }

    static const char* silence(const Agent& agent)
    {
        // An agent usually drops a request with a wrong community without answering, whereas v3
        // has reports for wrong credentials.
        return agent.v3 ? "no answer in time" : "no answer in time (a wrong community looks the same)";
    }

    void complete(Walk& walk)
    {
        walk.done = true;
        sink_.end(sink_.context, walk.agent->index, walk.subtree, kQnSnmpEndComplete, nullptr);
    }

    void fail(Walk& walk, const std::string& text)
    {
        walk.done = true;
        // The text lives only as long as this call.
        sink_.end(sink_.context, walk.agent->index, walk.subtree, kQnSnmpEndFailed, text.c_str());
    }

    const QnSnmpRequest& request_;
    const QnSnmpSink& sink_;
    std::vector<Agent> agents_;
    // Scratch space that hand fills anew for each value, so pointers given to the sink do not
    // outlast its call.
    std::vector<std::uint32_t> oids_;
    std::vector<std::uint32_t> words_;
};

}  // namespace

// Returns 0 even when walks fail, because each failure goes to sink.end. The log is pointed at the
// sink before the library is initialised, and let go once the walks have ended, since the sink
// belongs to the caller.
int walkAgents(const QnSnmpRequest& request, const QnSnmpSink& sink)
{
    logTo(&sink);
    initialiseLibrary();
    Walker walker(request, sink);
    walker.run();
    logTo(nullptr);
    return 0;
}

}  // namespace qn_snmp
