// The catalogue of a run: one row a step, which the step functions, the recovery sequence and
// the image check all read (the rows themselves are in run_catalogue.def).
#pragma once

namespace fastboot {

struct StepRow {
    int number;             // its place in the run: "[6 of 10]"
    const char* verb;       // "flash" or "erase"
    const char* partition;  // what fastboot writes or erases
    const char* image;      // the file inside the images folder; nullptr for the erase
};

inline constexpr StepRow kRunSteps[] = {
#define RUN_STEP(number, text, verb, partition, image) {number, verb, partition, image},
#include "fastboot/run_catalogue.def"
#undef RUN_STEP
};

// The row of step number; a number the catalogue lacks does not compile where it is constant.
consteval const StepRow& RunStep(int number) {
    for (const StepRow& row : kRunSteps) {
        if (row.number == number) return row;
    }
    throw "no such step";
}

}  // namespace fastboot
