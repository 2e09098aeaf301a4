/* Starts a program and prints how long it takes until its top-level window of the given caption
 * is mapped, then closes that window with Escape and waits for the program to end.
 * Usage: map_watch <caption> <program> [args...]
 * Output: "<window id> <milliseconds to map> <exit status>". */
#include <X11/Xlib.h>

#include <errno.h>
#include <signal.h>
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
    if (argc < 3) {
        fprintf(stderr, "usage: %s caption program [args...]\n", argv[0]);
        return 2;
    }
    const char* caption = argv[1];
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
        execvp(argv[2], argv + 2);
        fprintf(stderr, "map_watch: cannot run %s: %s\n", argv[2], strerror(errno));
        _exit(127);
    }

    Window shown = 0;
    double elapsed = -1;
    const double deadline = t0 + 30000;
    while (!shown) {
        if (!XPending(dpy)) {
            if (now_ms() > deadline || waitpid(pid, NULL, WNOHANG) == pid) {
                fprintf(stderr, "map_watch: no window \"%s\" was shown\n", caption);
                kill(pid, SIGKILL);
                return 1;
            }
            usleep(1000);
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != MapNotify || ev.xmap.event != root || ev.xmap.override_redirect)
            continue;
        double at = now_ms() - t0;
        char* name = NULL;
        XFetchName(dpy, ev.xmap.window, &name);
        if (getenv("MAP_WATCH_VERBOSE"))
            fprintf(stderr, "%.2f map %lu \"%s\"\n", at, (unsigned long)ev.xmap.window, name ? name : "");
        if (name && strcmp(name, caption) == 0) {
            elapsed = at;
            shown = ev.xmap.window;
        }
        if (name)
            XFree(name);
    }
    /* The first key can arrive before the toolkit takes input in the new window: repeat it
     * until the program ends. */
    char command[128];
    snprintf(command, sizeof command, "xdotool windowfocus --sync %lu key Escape 2>/dev/null", (unsigned long)shown);
    int status = 0;
    pid_t done = 0;
    double give_up = now_ms() + 30000;
    while (done == 0 && now_ms() < give_up) {
        /* Fails while the window is not viewable; the next round tries again. */
        if (system(command) != 0)
            usleep(20000);
        for (int i = 0; i < 20 && done == 0; ++i) {
            done = waitpid(pid, &status, WNOHANG);
            if (done == 0)
                usleep(10000);
        }
    }
    if (done == 0) {
        fprintf(stderr, "map_watch: window %lu did not close on Escape\n", (unsigned long)shown);
        kill(pid, SIGKILL);
    }
    while (done <= 0) {
        done = waitpid(pid, &status, 0);
        if (done < 0 && errno != EINTR) {
            perror("map_watch: waitpid");
            return 2;
        }
    }
    printf("%lu %.2f %d\n", (unsigned long)shown, elapsed, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    XCloseDisplay(dpy);
    return 0;
}
