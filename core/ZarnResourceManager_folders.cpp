// Loading folders of content: six passes over the same tree, each finishing
// the whole tree before the next begins.
#include <cassert>

#include "OSBasics.h"
#include "ZarnCoreServices.h"
#include "ZarnLogger.h"
#include "ZarnModule.h"
#include "ZarnResourceBuilder.h"
#include "ZarnResourceManager.h"
#include "ZarnXmlFile.h"

namespace Zarnock {

namespace {

// Extensions are compared exactly: "PNG" is not "png".
bool hasExtension(const OSFileEntry& file, const char* extension)
{
    return file.extension.getSTLString() == extension;
}

// The render objects are made by the builder the services installed.
ResourceBuilder* builder()
{
    return CoreServices::getInstance()->getResourceBuilder();
}

}  // namespace

void ResourceManager::addDirResource(const String& folder, bool recursive)
{
    toldNestedTooDeep.emplace();
    parseTextures(folder, recursive);
    parsePrograms(folder, recursive);
    parseShaders(folder, recursive);
    parseCubemaps(folder, recursive);
    parseMaterials(folder, recursive);
    parseOthers(folder, recursive);
    toldNestedTooDeep.reset();
}

void ResourceManager::visitFiles(const String& folder, bool recursive,
                                 const FileVisitor& visit) const
{
    for (const OSFileEntry& entry : OSBasics::parseFolder(folder, false)) {
        // A folder is never handed on as a file, whatever its name ends with.
        if (entry.type == FSENTRY_FOLDER) {
            if (recursive)
                visitFiles(folder + "/" + entry.name, true, visit);
        } else {
            visit(entry);
        }
    }
}

void ResourceManager::parseTextures(const String& folder, bool recursive)
{
    visitFiles(folder, recursive, [this](const OSFileEntry& file) {
        if (hasExtension(file, "png"))
            addTextureFile(file);
    });
}

void ResourceManager::addTextureFile(const OSFileEntry& file)
{
    Logger::log("Adding texture %s\n", file.nameWithoutExtension.c_str());
    Resource* texture = builder()->createTexture(file.fullPath);
    // The builder answers a file it cannot read with the shared
    // "default.png" texture: naming or registering that again would make
    // every later fallback miss and the registry delete it twice.
    if (!texture || isRegistered(texture)) {
        Logger::log("Skipping texture %s: it could not be loaded\n", file.fullPath.c_str());
        return;
    }
    texture->setResourceName(file.name);
    addResource(texture);
}

void ResourceManager::parsePrograms(const String& folder, bool recursive)
{
    visitFiles(folder, recursive, [this](const OSFileEntry& file) { addProgramFile(file); });
}

void ResourceManager::addProgramFile(const OSFileEntry& file)
{
    // Every accepting module makes its own program of the same file.
    for (ZarnockShaderModule* module : shaderModules) {
        if (!module->acceptsExtension(file.extension))
            continue;
        Resource* program = module->createProgramFromFile(file.extension, file.fullPath);
        if (!program)
            continue;
        program->setResourceName(file.name);
        program->setResourcePath(file.fullPath);
        addResource(program);
    }
}

void ResourceManager::parseShaders(const String& folder, bool recursive)
{
    parseDefinitions(folder, recursive, "shaders", &ResourceManager::addShaderDefinition);
}

void ResourceManager::parseCubemaps(const String& folder, bool recursive)
{
    parseDefinitions(folder, recursive, "cubemaps", &ResourceManager::addCubemapDefinition);
}

void ResourceManager::parseMaterials(const String& folder, bool recursive)
{
    parseDefinitions(folder, recursive, "materials", &ResourceManager::addMaterialDefinition);
}

void ResourceManager::parseDefinitions(const String& folder, bool recursive, const char* section,
                                       DefinitionBuilder build)
{
    visitFiles(folder, recursive, [&](const OSFileEntry& file) {
        if (!hasExtension(file, "mat"))
            return;
        // Each pass reads the file anew; nothing is cached between passes.
        TiXmlDocument document;
        const XmlLoad load = loadXmlDocument(document, file.fullPath);
        if (!load) {
            // Every pass reads the file anew, but one nested too deep is told
            // once a folder load.
            const bool toldBefore = load.outcome == XmlLoad::tooDeep && toldNestedTooDeep &&
                                    !toldNestedTooDeep->insert(file.fullPath.getSTLString()).second;
            if (!toldBefore)
                tellXmlFailure(load, file.fullPath, [](const XmlLoad& failed) {
                    Logger::log("XML Error: %s\n", failed.reason.c_str());
                });
            return;
        }
        TiXmlElement* root = document.RootElement();
        if (!root) {
            Logger::log("XML Error: %s\n", "No root element");
            return;
        }
        // "Adding shaders from", "Adding cubemaps from", "Adding materials from".
        Logger::log("Adding %s from %s\n", section, file.nameWithoutExtension.c_str());
        TiXmlElement* definitions = root->FirstChildElement(section);
        if (!definitions)
            return;
        // Comments and text between definitions are not definitions.
        for (TiXmlElement* definition = definitions->FirstChildElement(); definition;
             definition = definition->NextSiblingElement()) {
            (this->*build)(definition);
        }
    });
}

void ResourceManager::addShaderDefinition(TiXmlElement* definition)
{
    Resource* shader = builder()->createShader(definition);
    if (!shader)
        return;
    Logger::log("Adding shader %s\n", shader->getResourceName().c_str());
    addResource(shader);
}

void ResourceManager::addCubemapDefinition(TiXmlElement* definition)
{
    // Null is not registered.
    addResource(builder()->createCubemap(definition));
}

void ResourceManager::addMaterialDefinition(TiXmlElement* definition)
{
    // Null is not registered.
    addResource(builder()->createMaterial(definition));
}

void ResourceManager::parseOthers(const String& folder, bool recursive)
{
    visitFiles(folder, recursive, [](const OSFileEntry& file) {
        if (!hasExtension(file, "ttf"))
            return;
        Logger::log("Registering font: %s\n", file.nameWithoutExtension.c_str());
        // Fonts are not resources: the font manager keeps them by name.
        builder()->registerFont(file.nameWithoutExtension, file.fullPath);
    });
}

}  // namespace Zarnock
