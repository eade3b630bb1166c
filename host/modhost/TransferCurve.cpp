/*
 * Builds the curves described in TransferCurve.h. sweep makes the input values. audioTransferCurve
 * pushes all of them through one processed block, and choiceTransferCurve asks the driver once per
 * value. Both copy the inputs into the curve, so outputs[i] belongs to inputs[i].
 */
#include "TransferCurve.h"

#include <algorithm>

#include "host/loader/HostError.h"

namespace host {

std::vector<float> sweep(double low, double high, int points) {
    std::vector<float> values;
    for (int i = 0; i < points; ++i) {
        // With one point t is 0, so the sweep is just low; with zero or fewer points it is empty.
        // From 0 to 1 in 5 points gives 0, 0.25, 0.5, 0.75, 1.
        const double t = points > 1 ? static_cast<double>(i) / static_cast<double>(points - 1) : 0.0;
        values.push_back(static_cast<float>(low + (high - low) * t));
    }
    return values;
}

TransferCurve audioTransferCurve(ModuleInstance& instance, const PinRoles& roles, const std::vector<float>& inputs) {
    if (!roles.isAudioModule()) {
        throw HostError("the module has no audio input and output to sweep; plot a float-to-list module with --list");
    }
    // The whole sweep goes through a single processBlock call, so it must fill the block exactly.
    if (static_cast<std::size_t>(instance.audio().blockSize()) != inputs.size()) {
        throw HostError("a sweep of " + std::to_string(inputs.size()) + " points needs a block of as many samples, not " +
                        std::to_string(instance.audio().blockSize()) + "; make the instance with that block size");
    }
    TransferCurve curve;
    curve.inputs = inputs;
    std::span<float> samples = instance.audioBuffer(roles.audioInput);
    std::copy(inputs.begin(), inputs.end(), samples.begin());
    // The copied samples are announced on the input as streaming before the one block is
    // processed.
    instance.announce(roles.audioInput, kPlugStreaming);
    instance.processBlock();
    const std::span<const float> result = instance.audioBuffer(roles.audioOutput);
    curve.outputs.assign(result.begin(), result.end());
    return curve;
}

TransferCurve choiceTransferCurve(ChoiceDriver& driver, const std::vector<float>& inputs) {
    TransferCurve curve;
    curve.inputs = inputs;
    // One driver call per input, in order; the chosen value is narrowed to float.
    for (const float input : inputs) curve.outputs.push_back(static_cast<float>(driver.choose(input).value));
    return curve;
}

} // namespace host
