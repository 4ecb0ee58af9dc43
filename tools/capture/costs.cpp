#include "capture/costs.h"

#include "capture/encoder.h"

#include <sys/resource.h>

#include <cstdio>

double clockSeconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void printCosts(double seconds, const ExportCosts& costs)
{
    rusage self {};
    getrusage(RUSAGE_SELF, &self);
    double cpu = self.ru_utime.tv_sec + self.ru_utime.tv_usec * 1e-6 + self.ru_stime.tv_sec +
                 self.ru_stime.tv_usec * 1e-6;
    EncoderCosts encoding = encoderCosts();
    double rendering = cpu - costs.preparingCpu - costs.readBackCpu - encoding.handOverCpu;
    std::printf("cost: wall %.1f s (drawing %.1f, waiting for the rasteriser %.1f, reading back %.1f, "
                "waiting for the encoder %.1f); "
                "cpu: capture %.1f s (preparing %.1f, of which reaching the range %.2f, rendering %.1f, reading back %.1f, handing over %.1f), "
                "encoder %.1f s\n",
                seconds, costs.drawing, costs.rasterising, costs.readingBack, encoding.waitedForFree, cpu,
                costs.preparingCpu, costs.reachingCpu, rendering, costs.readBackCpu, encoding.handOverCpu, encoding.encoderCpu);
}
