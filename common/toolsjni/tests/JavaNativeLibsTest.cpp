// The JNI libraries in the virtual machine (`ctest -R JavaNativeLibs`):
// System.loadLibrary loads both, toolsjni's load hook answers JNI 1.2, and
// the classes initialise (their natives bind by name when called:
// toolsjni_natives and jdbcnative_natives check that each is exported).
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "ToolsJvm.h"
#include "kvtnumbers.h"
#include "targetpaths.h"

namespace toolsjnitest {
namespace {

using JavaNativeLibs = ToolsJvmTest;

TEST_F(JavaNativeLibs, SystemLoadLibraryLoadsThemAndTheHookAnswersJni12) {
    // Through a class of the tests: System.loadLibrary takes its caller's class loader.
    jclass loader = findClass("NativeLibsLoad");
    ASSERT_NE(loader, nullptr);
    jmethodID load = jenv->GetStaticMethodID(loader, "load", "(Ljava/lang/String;)V");
    struct Library {
        const char* name;
        std::string folder;
        bool hook;  // toolsjni has a load hook; jdbcnative its data marker instead
    } libraries[] = {{"toolsjni", TOOLSJNI_FOLDER, true}, {"jdbcnative", JDBCNATIVE_FOLDER, false}};
    for (const Library& l : libraries) {
        jstring library = jenv->NewStringUTF(l.name);
        jenv->CallStaticVoidMethod(loader, load, library);
        ASSERT_EQ(takeException(), "") << l.name;
        const std::string file = l.folder + "/lib" + l.name + ".so";
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr) << file << " is not loaded";
        using OnLoad = jint (*)(JavaVM*, void*);
        auto onLoad = reinterpret_cast<OnLoad>(dlsym(handle, "JNI_OnLoad"));
        if (l.hook) {
            ASSERT_NE(onLoad, nullptr);
            EXPECT_EQ(onLoad(jni::testhost::vm(), nullptr), 0x00010002);
            EXPECT_EQ(dlsym(handle, "sqlzThisIsAKVTLibrary"), nullptr);
        } else {
            EXPECT_EQ(onLoad, nullptr);
            EXPECT_NE(dlsym(handle, "sqlzThisIsAKVTLibrary"), nullptr);
        }
        dlclose(handle);
    }
}

TEST_F(JavaNativeLibs, EveryClassWithNativesInitialises) {
    for (const char* name : {"com/jqz/kvt/common/objmodels/dbobjs/CommonInstanceImpl",
                             "com/jqz/kvt/common/objmodels/dbobjs/DefaultClientInstance",
                             "com/jqz/kvt/common/objmodels/dbobjs/KVTLevel",
                             "com/jqz/kvt/common/objmodels/dbobjs/InstanceAttachment",
                             "com/jqz/kvt/common/exec/ClientCmd"}) {
        jclass cls = findClass(name);
        ASSERT_NE(cls, nullptr) << name;
        // Its static initialiser (System.loadLibrary) runs at the first object.
        EXPECT_NE(newObject(name), nullptr) << name;
    }
}

// The plain export for other native components: UTF-8 into the process's
// code page (UTF-8 here: the converter's status for the same code page),
// no terminator added, never past the room.
TEST_F(JavaNativeLibs, ConvertStringForCcpConvertsIntoTheRoomGiven) {
    const std::string file = std::string(TOOLSJNI_FOLDER) + "/libtoolsjni.so";
    void* handle = dlopen(file.c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr);
    using Convert = int (*)(const char*, char*, int);
    auto convert = reinterpret_cast<Convert>(dlsym(handle, "convertStringForCCP"));
    ASSERT_NE(convert, nullptr);
    char area[16] = {};
    const int status = convert("h\xC3\xA9llo", area, sizeof area);
    EXPECT_TRUE(status == 0 || status == static_cast<int>(SQLO_CP_SUBSTITUTED)) << status;
    EXPECT_STREQ(area, "h\xC3\xA9llo");
    char small[4] = {};
    EXPECT_EQ(convert("h\xC3\xA9llo", small, 3), static_cast<int>(SQLO_CP_TRUNCATED));
    EXPECT_EQ(std::string(small, 4), std::string("h\xC3\xA9\0", 4));
    dlclose(handle);
}

}  // namespace
}  // namespace toolsjnitest
