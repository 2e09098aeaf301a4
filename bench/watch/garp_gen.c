/* Numbered gratuitous ARP from a packet socket: station n is 10.(n/65536+1).(n/256%256).(n%256)
   at 02:PP:00:xx:xx:xx, PP the pass over the stations, so that every pass after the first gives
   each station a new MAC. Paced by the millisecond on the absolute clock, so the pace does not
   drift; prints the frames sent, the seconds taken and the rate reached.
   Usage: garp_gen IFNAME STATIONS RATE SECONDS */
#include <arpa/inet.h>
#include <errno.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s IFNAME STATIONS RATE SECONDS\n", argv[0]);
        return 2;
    }
    unsigned ifindex = if_nametoindex(argv[1]);
    long stations = atol(argv[2]), rate = atol(argv[3]), seconds = atol(argv[4]);
    int fd = socket(AF_PACKET, SOCK_RAW, 0);
    if (!ifindex || fd < 0 || stations <= 0 || rate < 1000) {
        perror("garp_gen");
        return 1;
    }
    struct sockaddr_ll to = {.sll_family = AF_PACKET, .sll_ifindex = (int)ifindex, .sll_halen = 6};
    memset(to.sll_addr, 0xff, 6);
    unsigned char f[42] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0x08, 0x06,
                           0, 1, 8, 0, 6, 4, 0, 1};
    long total = rate * seconds, per_ms = rate / 1000, sent = 0;
    struct timespec start, due, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    due = start;
    while (sent < total) {
        for (long k = 0; k < per_ms && sent < total; k++, sent++) {
            long n = sent % stations, pass = sent / stations;
            unsigned char mac[6] = {2, (unsigned char)pass, 0, (unsigned char)(n >> 16), (unsigned char)(n >> 8),
                                    (unsigned char)n};
            unsigned char ip[4] = {10, (unsigned char)(n / 65536 + 1), (unsigned char)(n / 256 % 256),
                                   (unsigned char)(n % 256)};
            memcpy(f + 6, mac, 6);
            memcpy(f + 22, mac, 6);
            memcpy(f + 28, ip, 4);
            memset(f + 32, 0, 6);
            memcpy(f + 38, ip, 4);
            while (sendto(fd, f, sizeof f, 0, (struct sockaddr *)&to, sizeof to) < 0) {
                if (errno != ENOBUFS && errno != EAGAIN && errno != EINTR) {
                    perror("sendto");
                    return 1;
                }
            }
        }
        due.tv_nsec += 1000000;
        if (due.tv_nsec >= 1000000000) {
            due.tv_sec++;
            due.tv_nsec -= 1000000000;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    double took = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
    printf("%ld %.3f %.0f\n", sent, took, (double)sent / took);
    close(fd);
    return 0;
}
