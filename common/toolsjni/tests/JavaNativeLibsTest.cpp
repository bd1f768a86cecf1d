// The JNI libraries in the virtual machine (`ctest -R JavaNativeLibs`):
// System.loadLibrary loads them, their load hook answers JNI 1.2, and every
// class with natives initialises (its natives bind by name when called:
// toolsjni_natives checks at build time that each is exported).
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "ToolsJvm.h"
#include "targetpaths.h"

namespace toolsjnitest {
namespace {

using JavaNativeLibs = ToolsJvmTest;

TEST_F(JavaNativeLibs, SystemLoadLibraryLoadsThemAndTheHookAnswersJni12) {
    // Through a class of the tests: System.loadLibrary takes its caller's class loader.
    jclass loader = findClass("NativeLibsLoad");
    ASSERT_NE(loader, nullptr);
    jmethodID load = jenv->GetStaticMethodID(loader, "load", "(Ljava/lang/String;)V");
    for (const char* name : {"toolsjni"}) {
        jstring library = jenv->NewStringUTF(name);
        jenv->CallStaticVoidMethod(loader, load, library);
        ASSERT_EQ(takeException(), "") << name;
        const std::string file = std::string(TOOLSJNI_FOLDER) + "/lib" + name + ".so";
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr) << file << " is not loaded";
        using OnLoad = jint (*)(JavaVM*, void*);
        auto onLoad = reinterpret_cast<OnLoad>(dlsym(handle, "JNI_OnLoad"));
        ASSERT_NE(onLoad, nullptr);
        EXPECT_EQ(onLoad(jni::testhost::vm(), nullptr), 0x00010002);
        dlclose(handle);
    }
}

TEST_F(JavaNativeLibs, EveryClassWithNativesInitialises) {
    for (const char* name : {"com/jqz/kvt/common/objmodels/dbobjs/CommonInstanceImpl",
                             "com/jqz/kvt/common/objmodels/dbobjs/DefaultClientInstance",
                             "com/jqz/kvt/common/objmodels/dbobjs/KVTLevel"}) {
        jclass cls = findClass(name);
        ASSERT_NE(cls, nullptr) << name;
        // Its static initialiser (System.loadLibrary) runs at the first object.
        EXPECT_NE(newObject(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace toolsjnitest
