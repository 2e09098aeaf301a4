/* Starts a program and prints how long it takes until its first top-level window is mapped,
 * then closes that window with Escape and waits for the program to end.
 * Output: "<window id> <milliseconds to map> <exit status>". */
#include <X11/Xlib.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s program [args...]\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "map_watch: cannot open display\n");
        return 2;
    }
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    double t0 = now_ms();
    pid_t pid = fork();
    if (pid < 0) {
        perror("map_watch: fork");
        return 2;
    }
    if (pid == 0) {
        close(ConnectionNumber(dpy));
        execvp(argv[1], argv + 1);
        fprintf(stderr, "map_watch: cannot run %s: %s\n", argv[1], strerror(errno));
        _exit(127);
    }

    Window shown = 0;
    double elapsed = -1;
    while (!shown) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect) {
            elapsed = now_ms() - t0;
            shown = ev.xmap.window;
        }
    }
    char command[128];
    snprintf(command, sizeof command, "xdotool windowfocus --sync %lu key Escape", (unsigned long)shown);
    if (system(command) != 0)
        fprintf(stderr, "map_watch: closing window %lu failed\n", (unsigned long)shown);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    printf("%lu %.2f %d\n", (unsigned long)shown, elapsed, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    XCloseDisplay(dpy);
    return 0;
}
