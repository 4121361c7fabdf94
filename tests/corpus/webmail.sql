-- A webmail client: users, caches, contacts, identities.
-- Written from scratch for nolva's map-readability corpus, in the shape of
-- the schema that a webmail client ships; no file of any such application was copied.
-- Tables in creation order, as an install script creates them.
PRAGMA foreign_keys = OFF;

CREATE TABLE users (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE session (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE cache (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE cache_index (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE cache_thread (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE cache_messages (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE cache_shared (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE contacts (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE contactgroups (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE contactgroupmembers (
  id integer PRIMARY KEY,
  contactgroups_id integer NOT NULL,
  contacts_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (contactgroups_id) REFERENCES contactgroups (id) ON DELETE CASCADE,
  FOREIGN KEY (contacts_id) REFERENCES contacts (id) ON DELETE CASCADE
);

CREATE TABLE identities (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE dictionary (
  id integer PRIMARY KEY,
  users_id integer,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE SET NULL
);

CREATE TABLE searches (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE filestore (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE collected_addresses (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE responses (
  id integer PRIMARY KEY,
  users_id integer NOT NULL,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text,
  FOREIGN KEY (users_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE TABLE system (
  id integer PRIMARY KEY,
  name text NOT NULL
);

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 20) INSERT INTO session (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 20) INSERT INTO system (id, name) SELECT v, 'r' || v FROM s;
