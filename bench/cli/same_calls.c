/* What quistral-cli does for one IPv4 literal, in plain C: a route get and a neighbour get through
 * libmnl on one socket, and a reverse lookup through the system resolver unless -n says not to, as
 * quistral-cli's -n does; prints the MAC. The one-host benchmark gives quistral-cli's ratio to this
 * beside its ratio to a program that only returns. Usage: same_calls [-n] ADDRESS */
#include <arpa/inet.h>
#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

/* Asks the kernel two questions in a fixed order, because the interface index from the route reply
   goes into the neighbour request. ask sends a request and runs the reply through a callback,
   which parses the attributes and stores the wanted ones in this struct, passed along as the data
   pointer. main zeroes the struct first, so an answer that does not come leaves no MAC to print.
   The name lookup follows once the socket is closed. */
struct answer {
    unsigned ifindex;
    unsigned char mac[32];
    int mac_length;
};

static int route_attribute(const struct nlattr* attribute, void* data)
{
    if (mnl_attr_get_type(attribute) == RTA_OIF && mnl_attr_get_payload_len(attribute) == 4)
        ((struct answer*)data)->ifindex = mnl_attr_get_u32(attribute);
    return MNL_CB_OK;
}

static int neighbour_attribute(const struct nlattr* attribute, void* data)
{
    struct answer* answer = data;
    const int length = (int)mnl_attr_get_payload_len(attribute);
    /* A link address longer than mac is skipped, which leaves mac_length as it was. */
    if (mnl_attr_get_type(attribute) == NDA_LLADDR && length <= 32) {
        memcpy(answer->mac, mnl_attr_get_payload(attribute), (size_t)length);
        answer->mac_length = length;
    }
    return MNL_CB_OK;
}

static int on_route(const struct nlmsghdr* header, void* data)
{
    mnl_attr_parse(header, sizeof(struct rtmsg), route_attribute, data);
    return MNL_CB_OK;
}

static int on_neighbour(const struct nlmsghdr* header, void* data)
{
    mnl_attr_parse(header, sizeof(struct ndmsg), neighbour_attribute, data);
    return MNL_CB_OK;
}

static int ask(struct mnl_socket* socket, struct nlmsghdr* header, mnl_cb_t callback, struct answer* answer)
{
    /* Both calls share this buffer, so a callback must copy what it wants to keep before the next
       reply overwrites it. */
    static char buffer[8192];
    if (mnl_socket_sendto(socket, header, header->nlmsg_len) < 0)
        return -1;
    /* One receive is enough, since neither request sets NLM_F_DUMP and each is answered by a
       single message. */
    const ssize_t got = mnl_socket_recvfrom(socket, buffer, sizeof buffer);
    if (got <= 0)
        return -1;
    return mnl_cb_run(buffer, (size_t)got, header->nlmsg_seq, mnl_socket_get_portid(socket), callback, answer);
}

int main(int argc, char** argv)
{
    static char request[1024];
    struct in_addr address;
    const int numeric = argc == 3 && strcmp(argv[1], "-n") == 0;
    if (argc != 2 + numeric || inet_pton(AF_INET, argv[1 + numeric], &address) != 1)
        return 2;
    const char* literal = argv[1 + numeric];
    struct mnl_socket* socket = mnl_socket_open(NETLINK_ROUTE);
    if (socket == NULL || mnl_socket_bind(socket, 0, MNL_SOCKET_AUTOPID) < 0)
        return 2;
    struct answer answer = {0};
    const unsigned sequence = (unsigned)time(NULL);

    struct nlmsghdr* header = mnl_nlmsg_put_header(request);
    header->nlmsg_type = RTM_GETROUTE;
    header->nlmsg_flags = NLM_F_REQUEST;
    header->nlmsg_seq = sequence;
    struct rtmsg* route = mnl_nlmsg_put_extra_header(header, sizeof *route);
    route->rtm_family = AF_INET;
    route->rtm_dst_len = 32;
    mnl_attr_put(header, RTA_DST, 4, &address);
    ask(socket, header, on_route, &answer);

    header = mnl_nlmsg_put_header(request);
    header->nlmsg_type = RTM_GETNEIGH;
    header->nlmsg_flags = NLM_F_REQUEST;
    header->nlmsg_seq = sequence + 1;
    struct ndmsg* neighbour = mnl_nlmsg_put_extra_header(header, sizeof *neighbour);
    neighbour->ndm_family = AF_INET;
    neighbour->ndm_ifindex = (int)answer.ifindex;
    mnl_attr_put(header, NDA_DST, 4, &address);
    ask(socket, header, on_neighbour, &answer);
    mnl_socket_close(socket);

    struct sockaddr_in peer = {.sin_family = AF_INET, .sin_addr = address};
    char name[NI_MAXHOST];
    const int named =
        !numeric && getnameinfo((struct sockaddr*)&peer, sizeof peer, name, sizeof name, NULL, 0, NI_NAMEREQD) == 0;
    printf("%s %s", named ? name : "-", literal);
    for (int i = 0; i < answer.mac_length; ++i)
        printf("%c%02x", i == 0 ? ' ' : ':', answer.mac[i]);
    printf("\n");
    return 0;
}
