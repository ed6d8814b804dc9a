#include "RestorePolicy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace sorvel::state
{
namespace
{
const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

// Rule 1. A tree read from XML keeps every attribute, even a repeated one; JUCE then reads the first
// and writes the last. Only the first is kept, so that what is read and what is saved agree.
void keepFirstOfRepeatedAttributes (juce::ValueTree tree)
{
    juce::NamedValueSet unique;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto name = tree.getPropertyName (i); ! unique.contains (name))
            unique.set (name, tree.getProperty (name));

    if (unique.size() != tree.getNumProperties())
    {
        tree.removeAllProperties (nullptr);
        for (const auto& property : unique)
            tree.setProperty (property.name, property.value, nullptr);
    }

    for (const auto& child : tree)
        keepFirstOfRepeatedAttributes (child);
}

// The order in which the parameter state itself appends children for missing parameters.
std::vector<juce::RangedAudioParameter*> parametersInIdOrder (juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<juce::RangedAudioParameter*> ranged;
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged.push_back (p);
    std::sort (ranged.begin(), ranged.end(), [] (auto* a, auto* b) { return a->getParameterID() < b->getParameterID(); });
    return ranged;
}

// The parameter state binds every child with the parameter's ID, in order.
std::vector<juce::ValueTree> childrenBoundTo (const juce::ValueTree& tree, const juce::String& id)
{
    std::vector<juce::ValueTree> children;
    for (auto child : tree)
        if (child.getProperty (idProperty).toString() == id)
            children.push_back (child);
    return children;
}

// Rule 2. JUCE sets a parameter through its normalised value, which clamps and snaps a loaded number.
float valueAfterBinding (const std::vector<juce::ValueTree>& children, const juce::RangedAudioParameter& parameter, float held)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    for (const auto& child : children)
    {
        if (! child.hasProperty (valueProperty))
            held = parameter.convertFrom0to1 (parameter.getDefaultValue());
        else if (const auto loaded = (double) child.getProperty (valueProperty); std::isfinite (loaded))
            held = parameter.convertFrom0to1 (parameter.convertTo0to1 ((float) juce::jlimit (-largest, largest, loaded)));
    }
    return held;
}

// Rule 3.
juce::ValueTree appendChildFor (juce::ValueTree& tree, const juce::String& id)
{
    juce::ValueTree child (paramType);
    child.setProperty (idProperty, id, nullptr);
    tree.appendChild (child, nullptr);
    return child;
}

// Rule 4. The others would go on saying what the parameter held at load time while later changes
// reach the bound one.
void keepOnlyTheLast (juce::ValueTree& tree, const std::vector<juce::ValueTree>& children)
{
    for (size_t i = 0; i + 1 < children.size(); ++i)
        tree.removeChild (children[i], nullptr);
}
} // namespace

void prepareForRestore (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    keepFirstOfRepeatedAttributes (tree);

    for (auto* parameter : parametersInIdOrder (parameters))
    {
        const auto id = parameter->getParameterID();
        auto children = childrenBoundTo (tree, id);
        const float held = valueAfterBinding (children, *parameter, parameters.getRawParameterValue (id)->load());
        if (children.empty())
            children.push_back (appendChildFor (tree, id));
        keepOnlyTheLast (tree, children);
        children.back().setProperty (valueProperty, held, nullptr); // rule 5
    }
}
} // namespace sorvel::state
