#include "appliance/server/TlsIdentity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/system/Process.h"

namespace {

using orva::TlsIdentity;
using testing::HasSubstr;
using testing::StartsWith;

class TlsIdentityTest : public testing::Test {
  protected:
    TlsIdentityTest() { Make("own"); }

    std::string Certificate(const std::string& name) const {
        return (sandbox.Path() / (name + ".pem")).string();
    }
    std::string Key(const std::string& name) const {
        return (sandbox.Path() / (name + ".key")).string();
    }

    void Make(const std::string& name) const {
        const auto result = orva::test::RunProcess(
            {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
             "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=localhost",
             "-keyout", Key(name), "-out", Certificate(name)});
        ASSERT_EQ(result.status, 0) << result.err;
        ::chmod(Key(name).c_str(), 0600);
    }

    std::string Refusal(const std::string& certificate, const std::string& key) const {
        std::string error;
        EXPECT_FALSE(TlsIdentity::Load(certificate, key, error).has_value());
        return error;
    }

    orva::test::Sandbox sandbox;
};

TEST_F(TlsIdentityTest, IsReadFromItsFiles) {
    std::string error;
    const auto identity = TlsIdentity::Load(Certificate("own"), Key("own"), error);
    ASSERT_TRUE(identity.has_value()) << error;
    EXPECT_THAT(identity->certificates, StartsWith("-----BEGIN CERTIFICATE-----\n"));
    EXPECT_THAT(identity->key, StartsWith("-----BEGIN PRIVATE KEY-----\n"));
}

TEST_F(TlsIdentityTest, IsRefusedWhenTheKeyIsAnotherOnes) {
    Make("other");
    EXPECT_THAT(Refusal(Certificate("own"), Key("other")),
                StartsWith("cannot use the certificate " + Certificate("own") + " with the key " +
                           Key("other") + ": The certificate and the given key do not match"));
}

TEST_F(TlsIdentityTest, IsRefusedWhenOthersMayReadTheKey) {
    for (const mode_t mode : {0640U, 0604U}) {
        ::chmod(Key("own").c_str(), mode);
        EXPECT_EQ(Refusal(Certificate("own"), Key("own")),
                  "cannot use the key " + Key("own") +
                      ": group or others may read or write it; chmod 600 is needed");
    }
}

TEST_F(TlsIdentityTest, IsRefusedWhenAFileIsMissing) {
    EXPECT_EQ(Refusal("/nowhere.pem", Key("own")),
              "cannot read the certificate /nowhere.pem: No such file or directory");
    EXPECT_EQ(Refusal(Certificate("own"), "/nowhere.key"),
              "cannot use the key /nowhere.key: No such file or directory");
    EXPECT_EQ(Refusal(sandbox.Path().string(), Key("own")),
              "cannot read the certificate " + sandbox.Path().string() + ": Invalid argument");
}

TEST_F(TlsIdentityTest, IsRefusedWhenAFileHoldsSomethingElse) {
    const std::string text = sandbox.Write("text", "hello\n");
    ::chmod(text.c_str(), 0600);
    const std::string empty = sandbox.Write("empty", "");
    EXPECT_THAT(Refusal(text, Key("own")), HasSubstr("cannot use the certificate " + text));
    EXPECT_THAT(Refusal(empty, Key("own")), HasSubstr("cannot use the certificate " + empty));
    EXPECT_THAT(Refusal(Certificate("own"), text), HasSubstr(" with the key " + text + ": "));
}

}  // namespace
