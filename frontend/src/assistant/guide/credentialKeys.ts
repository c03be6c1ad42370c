// The keys of a connection string (or of any key-value text) whose values are credentials.

const CREDENTIAL_KEYS = new Set([
  "password",
  "passwd",
  "pass",
  "pwd",
  "user",
  "userid",
  "uid",
  "username",
]);

/** "User ID", "user_name", "PWD", "sslpassword"… compared without case, blanks, "_", "-" or ".". */
export function isCredentialKey(key: string): boolean {
  const plain = key.toLowerCase().replace(/[\s_.-]/g, "");
  return CREDENTIAL_KEYS.has(plain) || plain.endsWith("password");
}

/** A key as connection strings compare them: lower case, without blanks, "_" or "-". */
export function plainKey(key: string): string {
  return key.toLowerCase().replace(/[\s_-]/g, "");
}
