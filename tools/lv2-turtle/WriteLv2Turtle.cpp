// Writes the LV2 bundle's Turtle files (manifest.ttl, dsp.ttl, ui.ttl) from the parameter table and
// the port layout the binary is built with, so that what hosts read and what the binary does are one
// definition.
//
//   sorvel-lv2-turtle BUNDLE_DIR BINARY VERSION MAKER EMAIL WEBSITE LICENCE

#include "Parameters.h"
#include "wrappers/ControlPorts.h"
#include "lv2/Lv2Description.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
using namespace sorvel;

/** A number as Turtle reads a decimal: always with a point, and with enough digits that it reads back
    as the same float. */
std::string decimal (float value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.9g", (double) value);
    std::string s (text);
    if (s.find_first_of (".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

struct Maker
{
    std::string name, email, website;
};

/** What the binary is conveyed under: an SPDX licence identifier. */
std::string licence;

const char* prefixes = R"(@prefix atom:    <http://lv2plug.in/ns/ext/atom#> .
@prefix dcterms: <http://purl.org/dc/terms/> .
@prefix doap:    <http://usefulinc.com/ns/doap#> .
@prefix foaf:    <http://xmlns.com/foaf/0.1/> .
@prefix lv2:     <http://lv2plug.in/ns/lv2core#> .
@prefix opts:    <http://lv2plug.in/ns/ext/options#> .
@prefix patch:   <http://lv2plug.in/ns/ext/patch#> .
@prefix pg:      <http://lv2plug.in/ns/ext/port-groups#> .
@prefix pprops:  <http://lv2plug.in/ns/ext/port-props#> .
@prefix rdf:     <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs:    <http://www.w3.org/2000/01/rdf-schema#> .
@prefix rsz:     <http://lv2plug.in/ns/ext/resize-port#> .
@prefix state:   <http://lv2plug.in/ns/ext/state#> .
@prefix ui:      <http://lv2plug.in/ns/extensions/ui#> .
@prefix units:   <http://lv2plug.in/ns/extensions/units#> .
@prefix urid:    <http://lv2plug.in/ns/ext/urid#> .

)";

std::string uri (const std::string& u) { return "<" + u + ">"; }

void writeAudioPorts (std::ostream& out)
{
    for (std::uint32_t i = 0; i < lv2::numAudioPorts; ++i)
    {
        const bool input = i <= lv2::audioIn2;
        out << (i == 0 ? "\tlv2:port [\n" : " , [\n")
            << "\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << i << " ;\n"
            << "\t\tlv2:symbol " << quoted (lv2::audioSymbols[i]) << " ;\n"
            << "\t\tlv2:name " << quoted (lv2::audioNames[i]) << " ;\n"
            << "\t\tlv2:designation pg:" << (i % 2 == 0 ? "left" : "right") << " ;\n"
            << "\t]";
    }
}

void writeRange (std::ostream& out, float defaultValue, float minimum, float maximum, const char* indent)
{
    out << indent << "lv2:default " << decimal (defaultValue) << " ;\n"
        << indent << "lv2:minimum " << decimal (minimum) << " ;\n"
        << indent << "lv2:maximum " << decimal (maximum) << " ;\n";
}

void writeRange (std::ostream& out, const ParameterSpec& spec, const char* indent)
{
    writeRange (out, spec.defaultValue, spec.start, spec.end, indent);
}

/** A unit of LV2's by name, or the plug-in's own as a node of its own. */
std::string unitOf (const wrappers::PortUnit& unit)
{
    if (unit.standard != nullptr)
        return unit.standard;
    return std::string ("[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label ") + quoted (unit.label) + " ;\n\t\t\tunits:symbol "
           + quoted (unit.symbol) + " ;\n\t\t\tunits:render " + quoted (unit.render) + " ;\n\t\t]";
}

/** The host's bypass: 1 processes, 0 passes the input through. */
void writeEnabledPort (std::ostream& out, std::uint32_t index)
{
    out << " , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
        << "\t\tlv2:designation lv2:enabled ;\n"
        << "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprops:notOnGUI ;\n\t]";
}

/** Both plug-ins belong to one project, which names the maker and the release. */
std::string projectUri() { return std::string (lv2::legacyUri) + "#project"; }

void writeProject (std::ostream& out, const std::string& version, const Maker& maker)
{
    out << uri (projectUri()) << "\n\ta doap:Project ;\n"
        << "\tdoap:name \"Sorvel\" ;\n"
        << "\tdoap:homepage " << uri (maker.website) << " ;\n"
        << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " << quoted (version) << " ;\n\t] ;\n"
        << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n"
        << "\t\tfoaf:name " << quoted (maker.name) << " ;\n"
        << "\t\tfoaf:homepage " << uri (maker.website) << " ;\n"
        << "\t\tfoaf:mbox " << uri ("mailto:" + maker.email) << " ;\n\t] .\n\n";
}

void writeIdentity (std::ostream& out, const std::string& name, const std::string& version)
{
    int major = 0, minor = 0, micro = 0;
    std::sscanf (version.c_str(), "%d.%d.%d", &major, &minor, &micro);
    out << "\tdoap:name " << quoted (name) << " ;\n"
        << "\tlv2:project " << uri (projectUri()) << " ;\n"
        << "\tlv2:minorVersion " << minor << " ;\n"
        << "\tlv2:microVersion " << micro << " ;\n"
        << "\tlv2:requiredFeature urid:map ;\n"
        << "\tdoap:license " << uri ("http://spdx.org/licenses/" + licence) << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options ;\n"
        << "\topts:supportedOption <http://lv2plug.in/ns/ext/buf-size#maxBlockLength> ;\n"
        << "\tlv2:extensionData state:interface ;\n";
}

void writePlugin (std::ostream& out, const std::string& version)
{
    out << uri (lv2::pluginUri) << "\n\ta lv2:Plugin , lv2:LowpassPlugin ;\n";
    writeIdentity (out, "Sorvel", version);
    out << "\tdoap:description \"Resonant low-pass filter with wet/dry mix and output gain\" ;\n"
        << "\tdcterms:replaces " << uri (lv2::legacyUri) << " ;\n"
        << "\tui:ui " << uri (lv2::pluginUiUri()) << " ;\n";
    writeAudioPorts (out);
    std::uint32_t index = lv2::firstControlPort;
    for (const auto& port : wrappers::controlPorts)
    {
        out << " , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << index++ << " ;\n"
            << "\t\tlv2:symbol " << quoted (port.parameter.id) << " ;\n"
            << "\t\tlv2:name " << quoted (port.parameter.name) << " ;\n"
            << "\t\trdfs:comment " << quoted (port.comment) << " ;\n";
        writeRange (out, port.defaultValue(), port.minimum, port.maximum, "\t\t");
        out << "\t\tunits:unit " << unitOf (port.unit) << " ;\n";
        if (port.minimumLabel != nullptr)
            out << "\t\tlv2:scalePoint [\n\t\t\trdfs:label " << quoted (port.minimumLabel) << " ;\n\t\t\trdf:value "
                << decimal (port.minimum) << " ;\n\t\t] ;\n";
        if (port.integer || port.logarithmic)
            out << "\t\tlv2:portProperty "
                << (port.integer ? "lv2:integer" : "") << (port.integer && port.logarithmic ? " , " : "")
                << (port.logarithmic ? "pprops:logarithmic" : "") << " ;\n";
        out << "\t]";
    }
    writeEnabledPort (out, index);
    out << " .\n\n";
}

/** 1.1's patch properties carry the parameters' own values, described as 1.1 described them. */
struct LegacyProperty
{
    const ParameterSpec& spec;
    const char* comment;
};

const LegacyProperty legacyProperties[] = {
    { parameters::cutoff, "The low-pass corner frequency." },
    { parameters::resonance, "Damping: the filter's Q is 0.5 divided by this value, so 0.5 is Q 1.00, 0.1 is Q 5.00 and 0.99 is Q 0.51." },
    { parameters::mix, "The share of filtered signal in the output: 0 all dry, 1 all filtered." },
    { parameters::output, "The output gain as a linear factor: 0.5 is -6.0 dB, 1 is 0.0 dB." },
};

void writeLegacyPlugin (std::ostream& out, const std::string& version)
{
    // 1.1's ports, symbols and parameter properties, unchanged: a project saved with 1.1 finds every
    // port and every automated property it names, in the parameters' own units.
    for (const auto& p : legacyProperties)
    {
        out << uri (lv2::legacy::propertyUri (p.spec)) << "\n\ta lv2:Parameter ;\n"
            << "\trdfs:label " << quoted (p.spec.name) << " ;\n"
            << "\trdfs:range atom:Float ;\n";
        writeRange (out, p.spec, "\t");
        out << "\trdfs:comment " << quoted (p.comment) << " .\n\n";
    }

    out << uri (lv2::legacyUri) << "\n\ta lv2:Plugin , lv2:LowpassPlugin ;\n";
    writeIdentity (out, "Sorvel (1.1 projects)", version);
    out << "\tdoap:description \"Sorvel as 1.1 published it, kept for projects saved with 1.1\" ;\n"
        << "\tui:ui " << uri (lv2::legacy::uiUri()) << " ;\n";
    for (const char* access : { "patch:writable", "patch:readable" })
    {
        out << "\t" << access;
        for (size_t i = 0; i < std::size (legacyProperties); ++i)
            out << (i == 0 ? " " : " , ") << uri (lv2::legacy::propertyUri (legacyProperties[i].spec));
        out << " ;\n";
    }
    writeAudioPorts (out);
    out << " , [\n\t\ta lv2:InputPort , atom:AtomPort ;\n"
        << "\t\tlv2:index " << lv2::legacy::patchIn << " ;\n\t\tlv2:symbol \"in\" ;\n\t\tlv2:name \"In\" ;\n"
        << "\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports patch:Message ;\n"
        << "\t\tlv2:designation lv2:control ;\n\t\trsz:minimumSize 8480 ;\n\t]"
        << " , [\n\t\ta lv2:OutputPort , atom:AtomPort ;\n"
        << "\t\tlv2:index " << lv2::legacy::patchOut << " ;\n\t\tlv2:symbol \"out\" ;\n\t\tlv2:name \"Out\" ;\n"
        << "\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports patch:Message ;\n"
        << "\t\tlv2:designation lv2:control ;\n\t\trsz:minimumSize 8480 ;\n\t]"
        << " , [\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << lv2::legacy::latency << " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
        << "\t\tlv2:designation lv2:latency ;\n\t\tunits:unit units:frame ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprops:notOnGUI ;\n\t]"
        << " , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << lv2::legacy::freeWheeling << " ;\n\t\tlv2:symbol \"freeWheeling\" ;\n\t\tlv2:name \"Free Wheeling\" ;\n"
        << "\t\tlv2:designation lv2:freeWheeling ;\n"
        << "\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprops:notOnGUI ;\n\t]";
    writeEnabledPort (out, lv2::legacy::enabled);
    out << " .\n";
}

void writeUi (std::ostream& out, const std::string& ui)
{
    // The host's scale comes with its options (when it has one), at instantiation or later.
    out << uri (ui) << "\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:touch , opts:options , urid:map ;\n"
        << "\topts:supportedOption ui:scaleFactor ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize , opts:interface .\n";
}

bool write (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary);
    file << text;
    return static_cast<bool> (file.flush());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 8)
    {
        std::cerr << "usage: sorvel-lv2-turtle BUNDLE_DIR BINARY VERSION MAKER EMAIL WEBSITE LICENCE\n";
        return 2;
    }
    licence = argv[7];
    const std::string bundle = argv[1], binary = argv[2], version = argv[3];
    const Maker maker { argv[4], argv[5], argv[6] };

    std::ostringstream manifest, dsp, ui;
    manifest << prefixes;
    for (const char* plugin : { lv2::pluginUri, lv2::legacyUri })
        manifest << uri (plugin) << "\n\ta lv2:Plugin ;\n\tlv2:binary " << uri (binary) << " ;\n\trdfs:seeAlso <dsp.ttl> .\n\n";
    for (const auto& u : { lv2::pluginUiUri(), lv2::legacy::uiUri() })
        manifest << uri (u) << "\n\ta ui:X11UI ;\n\tlv2:binary " << uri (binary) << " ;\n\trdfs:seeAlso <ui.ttl> .\n\n";

    dsp << prefixes;
    writeProject (dsp, version, maker);
    writePlugin (dsp, version);
    writeLegacyPlugin (dsp, version);

    ui << prefixes;
    writeUi (ui, lv2::pluginUiUri());
    ui << "\n";
    writeUi (ui, lv2::legacy::uiUri());

    const bool written = write (bundle + "/manifest.ttl", manifest.str()) && write (bundle + "/dsp.ttl", dsp.str())
                         && write (bundle + "/ui.ttl", ui.str());
    if (! written)
        std::cerr << "sorvel-lv2-turtle: cannot write into " << bundle << "\n";
    return written ? 0 : 1;
}
