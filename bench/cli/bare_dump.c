/* The bare C dump that the whole-table benchmark measures quistral-cli against: one IPv4
 * RTM_GETNEIGH dump through libmnl, with the core's receive size, its messages only counted. */
#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <stdio.h>
#include <sys/socket.h>
#include <time.h>

/* Sends one dump request and passes each datagram received to mnl_cb_run, which calls this
   callback once per neighbour message. The callback adds one to the long that main hands over as
   its data pointer, and main prints the total at the end. Exit code 2 means that the socket could
   not be opened or bound, or the request not sent. */
static int count_one(const struct nlmsghdr* header, void* data)
{
    (void)header;
    ++*(long*)data;
    return MNL_CB_OK;
}

int main(void)
{
    static char buffer[32768];
    struct mnl_socket* socket = mnl_socket_open(NETLINK_ROUTE);
    if (socket == NULL || mnl_socket_bind(socket, 0, MNL_SOCKET_AUTOPID) < 0) {
        perror("netlink");
        return 2;
    }
    struct nlmsghdr* header = mnl_nlmsg_put_header(buffer);
    header->nlmsg_type = RTM_GETNEIGH;
    header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    const unsigned sequence = (unsigned)time(NULL);
    header->nlmsg_seq = sequence;
    struct ndmsg* request = mnl_nlmsg_put_extra_header(header, sizeof(struct ndmsg));
    request->ndm_family = AF_INET;
    if (mnl_socket_sendto(socket, header, header->nlmsg_len) < 0) {
        perror("send");
        return 2;
    }
    const unsigned port = mnl_socket_get_portid(socket);
    long rows = 0;
    int result;
    /* The dump spans as many datagrams as the table needs: MNL_CB_OK (1) reads on, while the
       closing NLMSG_DONE gives MNL_CB_STOP (0) and an error gives -1. */
    do {
        const ssize_t got = mnl_socket_recvfrom(socket, buffer, sizeof buffer);
        if (got <= 0)
            break;
        result = mnl_cb_run(buffer, (size_t)got, sequence, port, count_one, &rows);
    } while (result > MNL_CB_STOP);
    mnl_socket_close(socket);
    printf("%ld\n", rows);
    return 0;
}
