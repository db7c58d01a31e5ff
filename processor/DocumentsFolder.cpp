/*
 * Resolves the folder afresh on each call, keeping no result, and takes the first of three
 * candidates that qualifies.
 */
#include "processor/DocumentsFolder.h"

juce::File getCommonDocumentsFolder()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("R573_DOCUMENTS_DIR", {});
    // An empty variable counts as unset.
    if (overridden.isNotEmpty())
        return juce::File (overridden);

    const auto common = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
    if (common.isDirectory() && common.hasWriteAccess())
        return common;

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
