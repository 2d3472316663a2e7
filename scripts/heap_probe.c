/* Loaded into the program by scripts/soak.py (LD_PRELOAD): four times a second it writes the
 * bytes the C library's allocator holds for the program (all arenas, and the blocks it maps
 * on its own) to the file named by PERUMO_HEAP_PROBE. Resident memory also counts font pages
 * read from disk and freed memory the allocator keeps, which rise for minutes after a start;
 * what the program holds is what a leak raises.
 *
 * Built by soak.py with: cc -shared -fPIC -O2 -pthread heap_probe.c -o heap_probe.so */
#define _GNU_SOURCE
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

/* One descriptor, open from the start, so that the soak's count of descriptors never sees
 * the probe come and go. */
static int out = -1;

static void *probe(void *unused)
{
    (void)unused;
    prctl(PR_SET_NAME, "heap probe");
    for (;;) {
        const struct mallinfo2 m = mallinfo2();
        char line[32];
        /* Fixed width, written at the start: a reader never sees half of two figures. */
        const int n = snprintf(line, sizeof line, "%20zu\n", m.uordblks + m.hblkhd);
        if (pwrite(out, line, (size_t)n, 0) != n)
            return NULL;
        usleep(250 * 1000);
    }
    return NULL;
}

__attribute__((constructor)) static void start(void)
{
    const char *to = getenv("PERUMO_HEAP_PROBE");
    if (!to)
        return;
    out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    /* Only this process: the programs it starts (speech, export) are not probed. */
    unsetenv("PERUMO_HEAP_PROBE");
    unsetenv("LD_PRELOAD");
    if (out < 0)
        return;
    pthread_t t;
    if (pthread_create(&t, NULL, probe, NULL) == 0)
        pthread_detach(t);
}
