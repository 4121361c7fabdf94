-- A wiki engine: pages, revisions, users, links, caches; no declared foreign keys.
-- Written from scratch for nolva's map-readability corpus, in the shape of
-- the schema that a wiki engine ships; no file of any such application was copied.
-- Tables in creation order, as an install script creates them.
PRAGMA foreign_keys = OFF;

CREATE TABLE page (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE actor (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE comment (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE content (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE content_models (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE slot_roles (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE slots (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE revision (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE text (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE archive (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE user (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE user_groups (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE user_former_groups (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE user_newtalk (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE user_properties (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE bot_passwords (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE ipblocks (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE ipblocks_restrictions (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE image (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE oldimage (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE filearchive (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE uploadstash (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE categorylinks (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE category (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE pagelinks (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE templatelinks (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE imagelinks (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE externallinks (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE langlinks (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE iwlinks (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE interwiki (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE redirect (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE page_props (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE page_restrictions (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE protected_titles (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE recentchanges (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE watchlist (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE watchlist_expiry (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE searchindex (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE site_stats (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE logging (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE log_search (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE change_tag (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE change_tag_def (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE job (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE objectcache (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE querycache (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE querycache_info (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE querycachetwo (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE l10n_cache (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE module_deps (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE sites (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE site_identifiers (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE updatelog (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE user_autocreate_serial (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE linktarget (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE ip_changes (
  id integer PRIMARY KEY,
  name text NOT NULL
);

CREATE TABLE existencelinks (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0
);

CREATE TABLE block (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer
);

CREATE TABLE block_target (
  id integer PRIMARY KEY,
  name text NOT NULL,
  status integer NOT NULL DEFAULT 0,
  created_at integer,
  description text
);

CREATE TABLE page_assessments (
  id integer PRIMARY KEY,
  name text NOT NULL
);

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO actor (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO comment (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO content (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO slot_roles (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO slots (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO revision (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO archive (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO user (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO user_groups (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO user_newtalk (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO user_properties (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO bot_passwords (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO ipblocks_restrictions (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO image (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO oldimage (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO uploadstash (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO categorylinks (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO category (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO templatelinks (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO imagelinks (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO externallinks (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO iwlinks (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO interwiki (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO redirect (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO page_restrictions (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO protected_titles (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO recentchanges (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO watchlist_expiry (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO searchindex (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO site_stats (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO log_search (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO change_tag (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO change_tag_def (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO objectcache (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO querycache (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO querycache_info (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO l10n_cache (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO module_deps (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO sites (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO updatelog (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO user_autocreate_serial (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO linktarget (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 30) INSERT INTO existencelinks (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 300) INSERT INTO block (id, name) SELECT v, 'r' || v FROM s;

WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 3000) INSERT INTO block_target (id, name) SELECT v, 'r' || v FROM s;
