// The decoders' limits come from measuring this machine, not from a figure
// of the program's: a machine half as fast (the tests' decoder opening each
// of its calibration's pictures twice) gets about twice the processor limit
// and the JPEG work the same. Calibrations of each kind alternate, so that
// what else the machine does weighs on both alike.
#include "decoderseam.h"

#include "picture/picturedecoder.h"

#include <gtest/gtest.h>

TEST(DecoderLimitsTest, TheProcessorLimitFollowsTheMachinesSpeed)
{
    double quick = 0, slow = 0, quickWork = 0, slowWork = 0;
    for (int round = 0; round < 2; ++round) {
        for (const char* seam : {"", "slow"}) {
            const DecoderSeam decoder(seam);
            DecoderLimits limits;
            QString reason;
            ASSERT_TRUE(decoderLimits(limits, &reason)) << qPrintable(reason);
            (*seam ? slow : quick) += double(limits.cpuNs);
            (*seam ? slowWork : quickWork) += double(limits.jpegWork);
        }
    }
    EXPECT_GT(slow / quick, 1.3);
    EXPECT_LT(slow / quick, 3.0);
    // The JPEG work is the limit at the speed the grey JPEG opened: no more
    // on a slower machine.
    EXPECT_GT(slowWork / quickWork, 0.7);
    EXPECT_LT(slowWork / quickWork, 1.4);
}
